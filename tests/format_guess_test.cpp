// The sample formats the guess finds from a file's bytes: a constant byte in every four,
// the high bytes of 16-bit samples, one channel of grey, packed words; the conventional
// order of red and blue with its swap; and none suggested where an rgb24 file's bytes
// merely look alike. Files that ffmpeg writes in every sample format are guessed to
// the right bytes a pixel and channels, and never clearly to a wrong size.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"

#include "formats/guess/format_guess.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

constexpr layout raw_layouts[] = {layout::rgb, layout::cpi, layout::cli};

byte_reader reader_of(const bytes& file)
{
    return [&file](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < file.size() ? file[offset + i] : 0;
        return failure{};
    };
}

const sample_format& named(const char* name)
{
    for (const sample_format& format : sample_formats())
        if (std::string(name) == format.name)
            return format;
    ADD_FAILURE() << name;
    return packed_rgb24();
}

// The planar picture written pixel interleaved in `format`, byte by byte from its
// definition: each stored place of a pixel holds its channel's sample, the alpha 255
// (65535), the padding `padding`; a 16-bit sample's high byte the 8-bit sample, its low
// byte noise.
bytes written_in(const sample_format& format, const bytes& planar, int width, int height, unsigned char padding = 0)
{
    const std::size_t pixels = static_cast<std::size_t>(width * height);
    std::mt19937 random(5);
    bytes file(pixels * format.pixel_bytes());
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t place = 0; place < format.samples; ++place) {
            unsigned value = padding * 257u;
            for (std::size_t k = 0; k < 4; ++k)
                if (format.place[k] == place)
                    value = k == 3 ? 65535u : planar[k * pixels + i] * 256u + (random() & 0xff);
            unsigned char* at = file.data() + i * format.pixel_bytes() + place * format.sample_bytes;
            if (format.sample_bytes == 1) {
                at[0] = static_cast<unsigned char>(value >> 8);
                continue;
            }
            at[format.big_endian ? 0 : 1] = static_cast<unsigned char>(value >> 8);
            at[format.big_endian ? 1 : 0] = static_cast<unsigned char>(value);
        }
    return file;
}

struct format_case {
    const char* written;
    unsigned char padding;
    const char* found;  // the conventional order of the written one
};

class found_format : public ::testing::TestWithParam<format_case> {};

TEST_P(found_format, is_the_one_written_up_to_red_and_blue)
{
    const format_case& c = GetParam();
    constexpr int width = 160, height = 120;
    const bytes file = written_in(named(c.written), smooth_picture(width, height), width, height, c.padding);
    const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(file));
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& best = guess.candidates.front();
    EXPECT_EQ(std::to_string(best.width) + "x" + std::to_string(best.height) + " " + format_of(best).name,
              std::to_string(width) + "x" + std::to_string(height) + " " + c.found);
    EXPECT_EQ(best.kind, layout::cpi);
    EXPECT_EQ(guess.verdict, guess_verdict::clear);
}

INSTANTIATE_TEST_SUITE_P(formats, found_format,
                         ::testing::Values(format_case{"rgba", 0, "rgba"}, format_case{"bgra", 0, "rgba"},
                                           format_case{"argb", 0, "argb"}, format_case{"rgb0", 0, "rgb0"},
                                           format_case{"0rgb", 0, "0rgb"}, format_case{"bgr0", 7, "rgb0"},
                                           format_case{"rgb48le", 0, "rgb48le"}, format_case{"rgb48be", 0, "rgb48be"},
                                           format_case{"gray16le", 0, "gray16le"}, format_case{"gray16be", 0, "gray16be"},
                                           format_case{"rgba64le", 0, "rgba64le"}, format_case{"gray", 0, "gray"}),
                         [](const auto& info) { return std::string(info.param.written); });

// The picture, pixel interleaved in rgb24, written by ffmpeg in `format`; nothing where
// ffmpeg is missing or fails.
std::optional<bytes> written_by_ffmpeg(const char* format, const bytes& planar, int width, int height)
{
    const std::filesystem::path ffmpeg = "/usr/bin/ffmpeg";
    if (!std::filesystem::exists(ffmpeg))
        return std::nullopt;
    const bytes rgb24 = layout_files(layout::cpi, planar, width, height)[0];
    child_options options;
    options.arguments = {"-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                         std::to_string(width) + "x" + std::to_string(height), "-i", "pipe:0", "-pix_fmt", format,
                         "-f", "rawvideo", "pipe:1"};
    const child_result result = run_program(ffmpeg, std::string(rgb24.begin(), rgb24.end()), options);
    if (result.exit_status != 0)
        return std::nullopt;
    return bytes(result.out.begin(), result.out.end());
}

struct family_case {
    const char* format;
    std::size_t pixel_bytes;
    bool grey;
    // The format found where the bytes show the order of its bytes and fields: the
    // written one, red and blue in the conventional order.
    const char* found = nullptr;
};

class format_family : public ::testing::TestWithParam<family_case> {};

// The first is of the format's bytes a pixel and channels (ffmpeg pads with 255, which
// is taken for alpha), pixel interleaved at the size written.
TEST_P(format_family, of_a_file_written_by_ffmpeg_is_found)
{
    const family_case& c = GetParam();
    constexpr int width = 240, height = 180;
    const std::optional<bytes> file = written_by_ffmpeg(c.format, smooth_picture(width, height), width, height);
    if (!file)
        GTEST_SKIP() << "needs ffmpeg";
    ASSERT_EQ(file->size(), static_cast<std::size_t>(width * height) * c.pixel_bytes);
    const size_guess guess = guess_size(file->size(), raw_layouts, reader_of(*file));
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& best = guess.candidates.front();
    const std::string size = std::to_string(best.width) + "x" + std::to_string(best.height);
    EXPECT_EQ(format_of(best).pixel_bytes(), c.pixel_bytes) << format_of(best).name << " " << size;
    EXPECT_EQ(format_of(best).grey(), c.grey) << format_of(best).name << " " << size;
    EXPECT_EQ(size, std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(best.kind, layout::cpi);
    if (c.found) {
        EXPECT_EQ(std::string(format_of(best).name), c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(
    formats, format_family,
    ::testing::Values(family_case{"rgb24", 3, false}, family_case{"bgr24", 3, false},
                      family_case{"rgba", 4, false, "rgba"}, family_case{"bgra", 4, false, "rgba"},
                      family_case{"argb", 4, false, "argb"}, family_case{"abgr", 4, false, "argb"},
                      family_case{"rgb0", 4, false}, family_case{"bgr0", 4, false}, family_case{"0rgb", 4, false},
                      family_case{"0bgr", 4, false}, family_case{"gray", 1, true, "gray"},
                      family_case{"gray16le", 2, true, "gray16le"}, family_case{"gray16be", 2, true, "gray16be"},
                      family_case{"rgb48le", 6, false, "rgb48le"}, family_case{"rgb48be", 6, false, "rgb48be"},
                      family_case{"rgba64le", 8, false, "rgba64le"}, family_case{"rgba64be", 8, false, "rgba64be"},
                      family_case{"rgb565le", 2, false, "rgb565le"}, family_case{"rgb565be", 2, false, "rgb565be"},
                      family_case{"bgr565le", 2, false, "rgb565le"}, family_case{"bgr565be", 2, false, "rgb565be"},
                      family_case{"rgb555le", 2, false, "rgb555le"}, family_case{"rgb555be", 2, false, "rgb555be"},
                      family_case{"bgr555le", 2, false, "rgb555le"}, family_case{"bgr555be", 2, false, "rgb555be"}),
    [](const auto& info) { return std::string(info.param.format); });

// A grey picture three times as wide as some rgb24 one of its bytes would be: one
// channel, each byte a pixel, not three neighbours taken for a pixel's colours.
TEST(formats_to_weigh, takes_a_grey_picture_for_grey_not_for_rgb24_of_a_third_its_width)
{
    constexpr int width = 1023, height = 677;
    const bytes file = written_in(named("gray"), smooth_picture(width, height), width, height);
    const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(file));
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& best = guess.candidates.front();
    EXPECT_EQ(std::to_string(best.width) + "x" + std::to_string(best.height) + " " + format_of(best).name, "1023x677 gray");
    EXPECT_EQ(guess.verdict, guess_verdict::clear);
}

// A grey picture of flat areas with short ramps between them, as a drawing scaled up: its
// bytes change at a few edges, whose sizes make a period of 3 by chance, though how often
// they change shows none. It is grey, not rgb24 of a third of its width.
TEST(formats_to_weigh, takes_a_grey_picture_of_flat_areas_for_grey)
{
    constexpr int width = 480, height = 800, block = 37, ramp = 5;
    const auto along = [](int x, std::size_t& area, double& weight) {
        area = static_cast<std::size_t>(x / block + 1);
        weight = x % block < ramp ? (x % block + 1) / static_cast<double>(ramp) : 1.0;
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::vector<double>> level(std::size_t{height / block + 2}, std::vector<double>(std::size_t{width / block + 2}));
        for (auto& row : level)
            for (double& l : row)
                l = static_cast<double>(random() % 256);
        bytes file;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::size_t i = 0, j = 0;
                double wx = 0, wy = 0;
                along(x, i, wx);
                along(y, j, wy);
                const auto row = [&](std::size_t r) { return level[r][i - 1] * (1 - wx) + level[r][i] * wx; };
                file.push_back(static_cast<unsigned char>(row(j - 1) * (1 - wy) + row(j) * wy + 0.5));
            }
        const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(file));
        ASSERT_FALSE(guess.candidates.empty());
        const size_candidate& best = guess.candidates.front();
        EXPECT_EQ(std::to_string(best.width) + "x" + std::to_string(best.height) + " " + format_of(best).name,
                  "480x800 gray") << seed;
    }
}

TEST(formats_to_weigh, suggests_none_for_rgb24_whose_bytes_merely_look_alike)
{
    // A photograph; the same in grey; black with white lines every 8 pixels, whose every
    // fourth byte is black in many a row; the photograph planar, whose bytes show no
    // pixel of 3 but whose thirds go together as colours do. (Line interleaved, its
    // bytes look grey; the size guess weighs the grey reading against the lines.)
    const bytes photo = layout_files(layout::cpi, smooth_picture(200, 150), 200, 150)[0];
    const bytes planar = layout_files(layout::rgb, smooth_picture(200, 150), 200, 150)[0];
    bytes grey = photo;
    for (std::size_t i = 0; i + 2 < grey.size(); i += 3)
        grey[i + 1] = grey[i + 2] = grey[i];
    bytes lines(3 * 256 * 192, 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i / 3 % 256 % 8 == 0 || i / 3 / 256 % 8 == 0)
            lines[i] = 255;
    for (const bytes* file : std::initializer_list<const bytes*>{&photo, &grey, &lines, &planar})
        EXPECT_TRUE(formats_to_weigh(file->size(), reader_of(*file)).formats.empty()) << file->size();
}

TEST(red_and_blue_swapped, is_the_format_of_the_same_bytes_in_the_other_order)
{
    const struct {
        const char* format;
        const char* swapped;
    } cases[] = {{"rgba", "bgra"}, {"argb", "abgr"}, {"rgb0", "bgr0"}, {"0rgb", "0bgr"},
                 {"rgb48le", "bgr48le"}, {"rgba64be", "bgra64be"}, {"rgb24", "bgr24"},
                 {"rgb565le", "bgr565le"}, {"bgr565be", "rgb565be"}, {"rgb555be", "bgr555be"}};
    for (const auto& c : cases) {
        const sample_format* swapped = red_and_blue_swapped(named(c.format));
        ASSERT_NE(swapped, nullptr) << c.format;
        EXPECT_EQ(std::string(swapped->name), c.swapped);
    }
    EXPECT_EQ(red_and_blue_swapped(named("gray")), nullptr);
    EXPECT_EQ(red_and_blue_swapped(named("gray16le")), nullptr);
}

// Each channel is told by its byte, of a 16-bit sample the high one.
TEST(telling_byte, is_each_channels_byte_or_high_byte)
{
    EXPECT_EQ(telling_byte(named("rgba"), 0), 0u);
    EXPECT_EQ(telling_byte(named("argb"), 2), 3u);
    EXPECT_EQ(telling_byte(named("bgr0"), 0), 2u);
    EXPECT_EQ(telling_byte(named("rgb48le"), 1), 3u);
    EXPECT_EQ(telling_byte(named("rgb48be"), 1), 2u);
    EXPECT_EQ(telling_byte(named("gray16le"), 2), 1u);
    // A packed word is read whole, its fields decoded.
    EXPECT_EQ(telling_byte(named("rgb565le"), 0), 0u);
    EXPECT_EQ(telling_byte(named("bgr555be"), 2), 0u);
}

}  // namespace
}  // namespace rgbconv::test
