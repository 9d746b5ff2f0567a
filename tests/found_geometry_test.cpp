// The guess of a raw file's stride, header and pictures from its bytes: dumps of a smooth
// picture written here by their formula (a header of `offset` bytes, then each picture's
// rows, each row's pixels and then zeros to `stride` bytes), in the sample formats that
// framebuffers use.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line/command_line.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

byte_reader reader_of(const bytes& file)
{
    return [&file](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < file.size() ? file[offset + i] : 0;
        return failure{};
    };
}

// The bytes of pixel i of a planar picture of `pixels` pixels, in a format by name.
bytes pixel_of(const std::string& format, const bytes& planar, std::size_t pixels, std::size_t i)
{
    const unsigned char r = planar[i], g = planar[pixels + i], b = planar[2 * pixels + i];
    if (format == "rgba")
        return {r, g, b, 255};
    if (format == "bgr0")
        return {b, g, r, 0};
    if (format == "rgb48le") {  // 8-bit samples as the high bytes, below them noise of the place
        const auto low = [&](std::uint64_t k) {
            std::uint64_t z = (3 * i + k + 1) * 0x9e3779b97f4a7c15u;  // splitmix64
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            return static_cast<unsigned char>((z ^ (z >> 31)) >> 56);
        };
        return {low(0), r, low(1), g, low(2), b};
    }
    if (format == "gray")
        return {g};
    if (format == "gray16le")  // as rgb48le, green alone
        return {pixel_of("rgb48le", planar, pixels, i)[2], g};
    if (format == "rgb565le") {  // each sample's top bits: rrrrrggg gggbbbbb, low byte first
        const unsigned word = (r >> 3u) << 11u | (g >> 2u) << 5u | b >> 3u;
        return {static_cast<unsigned char>(word & 0xff), static_cast<unsigned char>(word >> 8u)};
    }
    return {r, g, b};
}

struct dump_case {
    const char* title;
    const char* format;
    int width;
    int height;
    std::uint64_t stride;  // 0: packed
    std::uint64_t offset;
    std::uint64_t frames;
    // The second picture: the first again, the first with a window drawn over its middle,
    // the first scrolled up by 24 rows, a new picture's rows below, or by a quarter of its
    // height, the rows scrolled out at the top back at the bottom, or another picture.
    enum { equal, redrawn, scrolled, rotated, another } second = equal;
};

bytes dump_of(const dump_case& d)
{
    const auto w = static_cast<std::size_t>(d.width), h = static_cast<std::size_t>(d.height);
    const bytes planar = smooth_picture(d.width, d.height);
    const bytes other = smooth_picture(d.width, d.height, 7);
    bytes file(d.offset, 0);
    const std::string magic = "FBD1";
    std::copy(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(magic.size(), d.offset)),
              file.begin());
    for (std::uint64_t f = 0; f < d.frames; ++f)
        for (std::size_t r = 0; r < h; ++r) {
            const std::size_t line_start = file.size();
            for (std::size_t c = 0; c < w; ++c) {
                bytes pixel = pixel_of(d.format, planar, w * h, r * w + c);
                if (f == 1 && d.second == dump_case::redrawn && r >= h / 3 && r < h / 2 && c >= w / 3 && c < w / 3 + w / 4)
                    pixel = pixel_of(d.format, {40, 90, 160}, 1, 0);
                if (f == 1 && d.second == dump_case::scrolled)
                    pixel = r + 24 < h ? pixel_of(d.format, planar, w * h, (r + 24) * w + c)
                                       : pixel_of(d.format, other, w * h, r * w + c);
                if (f == 1 && d.second == dump_case::rotated)
                    pixel = pixel_of(d.format, planar, w * h, (r + h / 4) % h * w + c);
                if (f == 1 && d.second == dump_case::another)
                    pixel = pixel_of(d.format, other, w * h, r * w + c);
                file.insert(file.end(), pixel.begin(), pixel.end());
            }
            if (d.stride != 0)
                file.resize(line_start + d.stride, 0);
        }
    return file;
}

const dump_case dumps[] = {
    {"rgb24_rows_padded_to_4", "rgb24", 333, 217, 1000, 0, 1},
    {"rgb24_rows_padded_to_16", "rgb24", 333, 217, 1008, 0, 1},
    {"rgb24_rows_padded_to_64", "rgb24", 333, 217, 1024, 0, 1},
    {"rgba_rows_padded_to_64", "rgba", 330, 240, 1344, 0, 1},
    {"bgr0_rows_padded_to_16", "bgr0", 331, 240, 1328, 0, 1},
    {"rgb48_rows_padded_to_16", "rgb48le", 333, 217, 2000, 0, 1},
    {"rgb24_header_12", "rgb24", 320, 240, 0, 12, 1},
    {"rgb24_header_16", "rgb24", 333, 217, 0, 16, 1},
    {"rgb24_header_54", "rgb24", 333, 217, 0, 54, 1},
    {"rgb24_header_512", "rgb24", 640, 480, 0, 512, 1},
    {"rgba_header_4096", "rgba", 320, 240, 0, 4096, 1},
    {"rgba_header_16", "rgba", 333, 217, 0, 16, 1},
    {"bgr0_header_512", "bgr0", 320, 240, 0, 512, 1},
    {"rgb48_header_54", "rgb48le", 320, 240, 0, 54, 1},
    {"rgb24_padded_after_a_header", "rgb24", 333, 217, 1008, 512, 1},
    {"rgb24_two_equal_frames", "rgb24", 333, 217, 0, 0, 2},
    {"rgba_two_equal_frames", "rgba", 320, 240, 0, 0, 2},
    {"bgr0_three_equal_frames", "bgr0", 320, 240, 0, 0, 3},
    {"rgb48_two_equal_frames", "rgb48le", 240, 320, 0, 0, 2},
    {"rgb24_two_frames_the_second_redrawn", "rgb24", 333, 217, 0, 0, 2, dump_case::redrawn},
    {"rgba_two_frames_the_second_redrawn", "rgba", 320, 240, 0, 0, 2, dump_case::redrawn},
    {"rgb24_two_frames_the_second_scrolled", "rgb24", 320, 240, 0, 0, 2, dump_case::scrolled},
    {"bgr0_two_frames_the_second_scrolled", "bgr0", 333, 217, 0, 0, 2, dump_case::scrolled},
    {"bgr0_two_frames_the_second_rotated", "bgr0", 320, 240, 0, 0, 2, dump_case::rotated},
    {"rgba_two_frames_the_second_rotated_padded", "rgba", 330, 240, 1344, 0, 2, dump_case::rotated},
    {"rgb48_two_frames_the_second_rotated", "rgb48le", 333, 217, 0, 0, 2, dump_case::rotated},
    {"rgb24_two_frames_the_second_rotated", "rgb24", 320, 240, 0, 0, 2, dump_case::rotated},
    {"gray_two_frames_the_second_rotated", "gray", 320, 240, 0, 0, 2, dump_case::rotated},
    {"gray16_two_frames_the_second_rotated_after_a_header", "gray16le", 333, 217, 0, 512, 2, dump_case::rotated},
    {"rgb565_two_frames_the_second_rotated_padded_after_a_header", "rgb565le", 333, 217, 704, 512, 2, dump_case::rotated},
    {"rgb24_two_pictures", "rgb24", 320, 240, 0, 0, 2, dump_case::another},
    {"rgba_two_pictures", "rgba", 240, 320, 0, 0, 2, dump_case::another},
    {"rgb24_two_pictures_after_a_header", "rgb24", 333, 217, 0, 512, 2, dump_case::another},
    {"gray_rows_padded_to_16", "gray", 333, 217, 336, 0, 1},
    {"gray16_rows_padded_to_4", "gray16le", 333, 217, 668, 0, 1},
    {"rgb565_rows_padded_to_64", "rgb565le", 333, 217, 704, 0, 1},
    {"rgb565_header_4096", "rgb565le", 320, 240, 0, 4096, 1},
    {"gray16_three_equal_frames", "gray16le", 320, 240, 0, 0, 3},
    {"rgb24_three_equal_frames", "rgb24", 320, 240, 0, 0, 3},
    {"rgb565_two_pictures", "rgb565le", 320, 240, 0, 0, 2, dump_case::another},
    {"gray16_two_pictures", "gray16le", 240, 320, 0, 0, 2, dump_case::another},
    {"gray_two_pictures", "gray", 320, 240, 0, 0, 2, dump_case::another},
};

class found_geometry : public ::testing::TestWithParam<dump_case> {
protected:
    void SetUp() override
    {
        file = dump_of(GetParam());
        guess = guess_size(file.size(), layouts_guessed_with(layout::rgb), reader_of(file));
        ASSERT_FALSE(guess.failed);
        ASSERT_FALSE(guess.candidates.empty());
    }
    // The truth, with red and blue told apart by no byte: rgb0 for bgr0.
    bool is_the_truth(const size_candidate& c) const
    {
        const dump_case& d = GetParam();
        const std::uint64_t pixel = format_of(c).pixel_bytes();
        const bool padded = d.stride != 0 && d.stride != static_cast<std::uint64_t>(d.width) * pixel;
        return c.width == static_cast<std::uint64_t>(d.width) && c.height == static_cast<std::uint64_t>(d.height) &&
               c.kind == layout::cpi && pixel == pixel_of(d.format, {0, 0, 0}, 1, 0).size() &&
               c.stride == (padded ? d.stride : 0) && c.offset == d.offset && c.frames == d.frames;
    }
    bytes file;
    size_guess guess;
};

// The first few candidates, for a failure's message.
std::string listed(const size_guess& guess)
{
    std::ostringstream text;
    text << "verdict " << static_cast<int>(guess.verdict);
    for (std::size_t i = 0; i < std::min<std::size_t>(std::getenv("ALL") ? 40 : 4, guess.candidates.size()); ++i) {
        const size_candidate& c = guess.candidates[i];
        text << '\n' << c.width << 'x' << c.height << ' ' << static_cast<int>(c.kind) << ' ' << format_of(c).name << " stride " << c.stride << " offset "
             << c.offset << " frames " << c.frames << " roughness " << c.roughness << " evidence " << c.row_evidence
             << " period " << c.period << " leader " << c.leader << " rows " << c.shows_rows << (c.unsure ? " unsure" : "") << (c.beside_pitch ? " beside" : "");
    }
    return text.str();
}

TEST_P(found_geometry, lists_the_truth_first)
{
    EXPECT_TRUE(is_the_truth(guess.candidates.front())) << listed(guess);
}

// Equal pictures are pictures, but three equal ones are the planes of a grey planar
// picture as well; so is a second that is wholly the first scrolled, where the bytes show
// their format (rgb24 and 8-bit grey they show in no byte); two pictures that differ
// otherwise may be two frames or the halves of one picture: the bytes leave those open.
TEST_P(found_geometry, leads_clearly_with_the_truth_and_only_where_the_bytes_tell)
{
    const dump_case& d = GetParam();
    if (takes_the_first(guess)) {
        EXPECT_TRUE(is_the_truth(guess.candidates.front())) << listed(guess);
    }
    const bool format_shown = std::string(d.format) != "rgb24" && std::string(d.format) != "gray";
    EXPECT_EQ(takes_the_first(guess), (d.second == dump_case::equal && d.frames != 3) ||
                                          (d.second == dump_case::rotated && format_shown))
        << listed(guess);
}

// --guess prints what it found, and -s auto converts with it: the picture of the first
// frame, as the PPM formula writes it.
using found_geometry_on_the_command_line = in_scratch_directory;

TEST_F(found_geometry_on_the_command_line, is_printed_and_converted_with)
{
    const struct {
        dump_case dump;
        std::string line;
    } cases[] = {
        {{"padded", "rgba", 330, 240, 1344, 0, 1}, "330x240 cpi rgba stride=1344  likeliest, clearly\n"},
        {{"headed", "rgb24", 333, 217, 0, 512, 1}, "333x217 cpi rgb24 offset=512  likeliest, clearly\n"},
        {{"framed", "rgba", 320, 240, 0, 0, 2}, "320x240 cpi rgba frames=2  likeliest, clearly\n"},
        {{"all_three", "rgb24", 333, 217, 1008, 16, 2}, "333x217 cpi rgb24 stride=1008 offset=16 frames=2  likeliest, clearly\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump.title);
        write_bytes("dump.raw", dump_of(c.dump));
        std::ostringstream out, err;
        EXPECT_EQ(run_command_line({"--guess", "dump.raw"}, out, err), 0);
        EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), c.line);
        std::ostringstream converted, reasons;
        EXPECT_EQ(run_command_line({"-s", "auto", "dump.raw", "out.ppm"}, converted, reasons), 0) << reasons.str();
        EXPECT_EQ(reasons.str(), "");
        EXPECT_EQ(read_bytes("out.ppm"),
                  layout_files(layout::ppm, smooth_picture(c.dump.width, c.dump.height), c.dump.width, c.dump.height)[0]);
    }
}

// A size that does not fit: the reason names the options that read what the bytes show.
TEST_F(found_geometry_on_the_command_line, is_named_where_a_size_given_does_not_fit)
{
    write_bytes("dump.cpi", dump_of({"headed", "rgb24", 333, 217, 0, 512, 1}));
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line({"-s", "100x100", "dump.cpi", "out.bmp"}, out, err), 1);
    EXPECT_EQ(err.str(), "rgbconv: dump.cpi: 217295 bytes, but 100x100 needs 30000; its bytes show 333x217: "
                         "-s 333x217 --offset 512\n");
    write_bytes("dump.cpi", dump_of({"framed", "rgba", 320, 240, 0, 0, 2}));
    std::ostringstream out_of_frames, err_of_frames;
    EXPECT_EQ(run_command_line({"-s", "100x100", "dump.cpi", "out.bmp"}, out_of_frames, err_of_frames), 1);
    EXPECT_EQ(err_of_frames.str(), "rgbconv: dump.cpi: 614400 bytes, but 100x100 needs 30000; its bytes show 2 pictures "
                                   "of 320x240: -s 320x240 -f rgba --frame 0\n");
}

// Two pictures that may be one: -s auto converts neither, and says how to take the first.
TEST_F(found_geometry_on_the_command_line, that_may_be_pictures_or_one_are_not_taken)
{
    write_bytes("dump.cpi", dump_of({"two_pictures", "rgb24", 320, 240, 0, 0, 2, dump_case::another}));
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line({"-s", "auto", "dump.cpi", "out.ppm"}, out, err), 1);
    const std::string reason = "rgbconv: dump.cpi: no size leads clearly: its bytes may be 2 pictures of 320x240 back "
                               "to back or one of 320x480 (-s 320x240 --frame 0 takes the first); sizes that fit: ";
    EXPECT_EQ(err.str().substr(0, reason.size()), reason);
    EXPECT_FALSE(read_bytes("out.ppm"));
    // The options that take the first name its format too.
    write_bytes("dump.cpi", dump_of({"two_pictures", "rgba", 240, 320, 0, 0, 2, dump_case::another}));
    std::ostringstream out_of_rgba, err_of_rgba;
    EXPECT_EQ(run_command_line({"-s", "auto", "dump.cpi", "out.ppm"}, out_of_rgba, err_of_rgba), 1);
    EXPECT_NE(err_of_rgba.str().find("(-s 240x320 -f rgba --frame 0 takes the first)"), std::string::npos) << err_of_rgba.str();
}

INSTANTIATE_TEST_SUITE_P(dumps, found_geometry, ::testing::ValuesIn(dumps),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace rgbconv::test
