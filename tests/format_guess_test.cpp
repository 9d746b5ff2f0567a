// The sample formats the guess finds from a file's bytes: a constant byte in every four,
// the high bytes of 16-bit samples; the conventional order of red and blue with its
// swap; and none suggested where an rgb24 file's bytes merely look alike.

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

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
                                           format_case{"rgba64le", 0, "rgba64le"}),
                         [](const auto& info) { return std::string(info.param.written); });

TEST(formats_to_weigh, suggests_none_for_rgb24_whose_bytes_merely_look_alike)
{
    // A photograph; the same in grey; black with white lines every 8 pixels, whose every
    // fourth byte is black in many a row.
    const bytes photo = layout_files(layout::cpi, smooth_picture(200, 150), 200, 150)[0];
    bytes grey = photo;
    for (std::size_t i = 0; i + 2 < grey.size(); i += 3)
        grey[i + 1] = grey[i + 2] = grey[i];
    bytes lines(3 * 256 * 192, 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i / 3 % 256 % 8 == 0 || i / 3 / 256 % 8 == 0)
            lines[i] = 255;
    for (const bytes* file : std::initializer_list<const bytes*>{&photo, &grey, &lines})
        EXPECT_TRUE(formats_to_weigh(file->size(), reader_of(*file)).formats.empty()) << file->size();
}

TEST(red_and_blue_swapped, is_the_format_of_the_same_bytes_in_the_other_order)
{
    const struct {
        const char* format;
        const char* swapped;
    } cases[] = {{"rgba", "bgra"}, {"argb", "abgr"}, {"rgb0", "bgr0"}, {"0rgb", "0bgr"},
                 {"rgb48le", "bgr48le"}, {"rgba64be", "bgra64be"}, {"rgb24", "bgr24"}};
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
}

}  // namespace
}  // namespace rgbconv::test
