// -s auto and --guess with parts of the raw file's model given (-f, --offset, --stride,
// --frame): dumps written here by their formula, on which the guess alone is wrong or
// unsure, and the parts given make it right; and the reasons where no size fits them.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line/command_line.hpp"
#include "formats/guess/given_model.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Bytes of no pattern, the same for the same place: a header's, or padding's.
unsigned char noise(std::uint64_t place)
{
    std::uint64_t z = (place + 1) * 0x9e3779b97f4a7c15u;  // splitmix64
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return static_cast<unsigned char>((z ^ (z >> 31)) >> 56);
}

// A field of `most` from an 8-bit sample, and back, as rgb565 narrows and widens them.
unsigned narrowed(unsigned v, unsigned most)
{
    return (2 * v * most + 255) / 510;
}
unsigned widened(unsigned field, unsigned most)
{
    return (2 * field * 255 + most) / (2 * most);
}

// A header of `header` bytes of noise, then `frames` pictures of smooth_picture, the
// second with a window drawn over it, or another picture, each row's pixels followed by
// `padding` bytes (noise, or zeros).
struct dump {
    const char* format;  // rgb24, rgba or rgb565le
    int width;
    int height;
    std::uint64_t header = 0;
    std::uint64_t padding = 0;
    bool noisy_padding = false;
    int frames = 1;
    bool another = false;  // the second picture another one, not the first redrawn
};

// Picture `frame` of the dump, planar, before its format narrows it.
bytes planar_of(const dump& d, int frame)
{
    bytes planar = smooth_picture(d.width, d.height, frame == 1 && d.another ? 7 : 1);
    const auto w = static_cast<std::size_t>(d.width), h = static_cast<std::size_t>(d.height);
    if (frame == 1 && !d.another)
        for (std::size_t r = h / 3; r < h / 2; ++r)
            for (std::size_t c = w / 3; c < w / 3 + w / 4; ++c) {
                planar[r * w + c] = 40;
                planar[w * h + r * w + c] = 90;
                planar[2 * w * h + r * w + c] = 160;
            }
    return planar;
}

bytes pixel_bytes(const std::string& format, unsigned r, unsigned g, unsigned b)
{
    if (format == "rgba")
        return {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b), 255};
    if (format == "rgb565le") {
        const unsigned word = narrowed(r, 31) << 11 | narrowed(g, 63) << 5 | narrowed(b, 31);
        return {static_cast<unsigned char>(word & 0xff), static_cast<unsigned char>(word >> 8)};
    }
    return {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)};
}

bytes file_of(const dump& d)
{
    bytes file;
    for (std::uint64_t i = 0; i < d.header; ++i)
        file.push_back(noise(i));
    const auto pixels = static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height);
    for (int f = 0; f < d.frames; ++f) {
        const bytes planar = planar_of(d, f);
        for (std::size_t i = 0; i < pixels; ++i) {
            const bytes pixel = pixel_bytes(d.format, planar[i], planar[pixels + i], planar[2 * pixels + i]);
            file.insert(file.end(), pixel.begin(), pixel.end());
            if ((i + 1) % static_cast<std::size_t>(d.width) == 0)
                for (std::uint64_t p = 0; p < d.padding; ++p)
                    file.push_back(d.noisy_padding ? noise(file.size() * 7) : 0);
        }
    }
    return file;
}

// The PPM of picture `frame` as its format's samples hold it.
bytes ppm_of(const dump& d, int frame)
{
    bytes planar = planar_of(d, frame);
    if (std::string(d.format) == "rgb565le") {
        const std::size_t plane = planar.size() / 3;
        for (std::size_t i = 0; i < planar.size(); ++i) {
            const unsigned most = i / plane == 1 ? 63 : 31;
            planar[i] = static_cast<unsigned char>(widened(narrowed(planar[i], most), most));
        }
    }
    return layout_files(layout::ppm, planar, d.width, d.height)[0];
}

struct run_result {
    int status;
    std::string out;
    std::string err;
};

run_result run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = run_command_line(args, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> with(std::vector<std::string> given, const std::vector<std::string>& more)
{
    given.insert(given.end(), more.begin(), more.end());
    return given;
}

struct given_case {
    const char* title;
    dump file;
    std::vector<std::string> given;
    std::string first_line;  // of --guess with the options given
    int frame = 0;           // the picture -s auto converts
};

void PrintTo(const given_case& c, std::ostream* os)
{
    *os << c.title;
}

class given_parts : public in_scratch_directory, public ::testing::WithParamInterface<given_case> {};

// Alone the guess refuses, or converts another picture; with the parts given it
// converts the picture, and --guess says so first.
TEST_P(given_parts, make_a_guess_right_that_is_wrong_or_unsure_alone)
{
    const given_case& c = GetParam();
    write_bytes("dump.raw", file_of(c.file));
    const bytes truth = ppm_of(c.file, c.frame);

    const run_result alone = run({"-s", "auto", "dump.raw", "alone.ppm"});
    EXPECT_TRUE(alone.status != 0 || read_bytes("alone.ppm") != truth) << "the guess alone is right";

    const run_result guessed = run(with({"--guess"}, with(c.given, {"dump.raw"})));
    EXPECT_EQ(guessed.status, 0) << guessed.err;
    EXPECT_EQ(guessed.out.substr(0, guessed.out.find('\n') + 1), c.first_line);
    EXPECT_EQ(guessed.err, "");

    const run_result converted = run(with({"-s", "auto"}, with(c.given, {"dump.raw", "out.ppm"})));
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(read_bytes("out.ppm"), truth);
}

INSTANTIATE_TEST_SUITE_P(
    cases, given_parts,
    ::testing::Values(
        given_case{"a_header_of_no_common_length", {"rgba", 320, 200, 100}, {"--offset=100"},
                   "320x200 cpi rgba offset=100  likeliest, clearly\n"},
        given_case{"lines_padded_with_noise", {"rgba", 320, 200, 0, 3, true}, {"-f", "rgba", "--stride=1283"},
                   "320x200 cpi rgba stride=1283  likeliest, clearly\n"},
        given_case{"the_second_of_two_frames", {"rgb24", 333, 217, 0, 0, false, 2}, {"--frame=1"},
                   "333x217 cpi rgb24 frames=2 frame=1  likeliest, clearly\n", 1},
        given_case{"the_second_of_two_pictures_unrelated", {"rgb24", 320, 240, 0, 0, false, 2, true}, {"--frame=1"},
                   "320x240 cpi rgb24 frames=2 frame=1  likeliest, clearly\n", 1},
        given_case{"rgb565_after_a_header", {"rgb565le", 320, 200, 37}, {"-f", "rgb565le", "--offset=37"},
                   "320x200 cpi rgb565le offset=37  likeliest, clearly\n"},
        given_case{"all_four", {"rgba", 320, 200, 100, 16, false, 2},
                   {"-f", "rgba", "--offset=100", "--stride=1296", "--frame=1"},
                   "320x200 cpi rgba stride=1296 offset=100 frames=2 frame=1  likeliest, clearly\n", 1}),
    [](const auto& info) { return std::string(info.param.title); });

// Every candidate listed is of the model given: its tokens are in every line, and no
// line names the format red and blue swapped, which is no guess where a format is given.
TEST(given_parts_listed, are_in_every_line)
{
    const dump d{"rgba", 320, 200, 100, 16, false, 2};
    const bytes file = file_of(d);
    const byte_reader read = [&file](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < file.size() ? file[offset + i] : 0;
        return failure{};
    };
    const struct {
        given_model given;
        std::uint64_t pixel;  // the bytes of a pixel of the format given
    } cases[] = {
        {{.format = nullptr, .offset = 100, .stride = {}, .frame = {}}, 0},
        {{.format = find_sample_format("rgba"), .offset = 100, .stride = {}, .frame = {}}, 4},
        {{.format = nullptr, .offset = 100, .stride = 1296, .frame = {}}, 0},
        {{.format = find_sample_format("rgba"), .offset = 100, .stride = 1296, .frame = 1}, 4},
        {{.format = find_sample_format("rgb24"), .offset = {}, .stride = {}, .frame = {}}, 3},
    };
    for (const auto& c : cases) {
        const size_guess guess = guess_size(file.size(), layouts_guessed_with(layout::rgb), read, c.given);
        ASSERT_FALSE(guess.failed);
        EXPECT_FALSE(guess.candidates.empty());
        for (const size_candidate& candidate : guess.candidates) {
            const std::uint64_t pixel = candidate.format ? candidate.format->pixel_bytes()
                                        : candidate.kind == layout::cpi ? 3
                                                                        : 1;
            if (c.pixel != 0) {
                EXPECT_EQ(pixel, c.pixel) << format_of(candidate).name;
            }
            // Of the bytes after a header given: their lines begin them.
            if (c.given.offset) {
                EXPECT_EQ(candidate.offset, 0u);
            }
            if (c.given.stride) {
                EXPECT_EQ(candidate.stride != 0 ? candidate.stride : candidate.width * pixel, *c.given.stride);
            }
            if (c.given.frame) {
                EXPECT_GT(candidate.frames, *c.given.frame);
            }
        }
    }
}

class given_parts_on_the_command_line : public in_scratch_directory {};

TEST_F(given_parts_on_the_command_line, appear_in_each_line_printed)
{
    write_bytes("dump.raw", file_of({"rgba", 320, 200, 100}));
    const run_result guessed = run({"--guess", "-f", "rgba", "--offset=100", "dump.raw"});
    ASSERT_EQ(guessed.status, 0);
    std::istringstream lines(guessed.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_NE(line.find(" cpi rgba offset=100  "), std::string::npos) << line;
    }
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 5);
    // A packed file given its packed stride and no header: both in the line, as given.
    write_bytes("packed.cpi", file_of({"rgb24", 320, 200}));
    const std::string out = run({"--guess", "--stride=960", "--offset=0", "packed.cpi"}).out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "320x200 cpi rgb24 stride=960 offset=0  likeliest, clearly\n");
}

// Each file of -t is guessed with the parts given, as one conversion is.
TEST_F(given_parts_on_the_command_line, convert_each_file_of_many)
{
    const dump d{"rgba", 320, 200, 100};
    write_bytes("first.cpi", file_of(d));
    write_bytes("second.cpi", file_of(d));
    const run_result converted = run({"-t", "ppm", "-s", "auto", "--offset=100", "first.cpi", "second.cpi"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(read_bytes("first.ppm"), ppm_of(d, 0));
    EXPECT_EQ(read_bytes("second.ppm"), ppm_of(d, 0));
}

// --show draws each candidate where its lines lie, after the header given or found.
TEST_F(given_parts_on_the_command_line, are_drawn_with)
{
    write_bytes("dump.raw", file_of({"rgba", 320, 200, 100}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--guess", "--show", "--offset=100", "dump.raw"},
          std::vector<std::string>{"--guess", "--show", "dump.raw"}}) {
        const run_result shown = run(args);
        EXPECT_EQ(shown.status, 0) << args.size();
        EXPECT_EQ(shown.err, "");
    }
}

// The plane files, each line padded with zeros: alone the guess reads the padding as
// black columns; with the stride given, as padding.
TEST_F(given_parts_on_the_command_line, pad_the_lines_of_plane_files)
{
    const int width = 320, height = 200;
    const std::size_t padding = 16;
    const bytes planar = smooth_picture(width, height);
    const auto w = static_cast<std::size_t>(width), pixels = w * static_cast<std::size_t>(height);
    const char* const names[] = {"dump.r", "dump.g", "dump.b"};
    for (std::size_t k = 0; k < 3; ++k) {
        bytes plane;
        for (std::size_t r = 0; r < static_cast<std::size_t>(height); ++r) {
            plane.insert(plane.end(), planar.begin() + static_cast<std::ptrdiff_t>(k * pixels + r * w),
                         planar.begin() + static_cast<std::ptrdiff_t>(k * pixels + (r + 1) * w));
            plane.insert(plane.end(), padding, 0);
        }
        write_bytes(names[k], plane);
    }
    const bytes truth = layout_files(layout::ppm, planar, width, height)[0];
    const run_result alone = run({"-s", "auto", "dump.r", "alone.ppm"});
    EXPECT_TRUE(alone.status != 0 || read_bytes("alone.ppm") != truth) << "the guess alone is right";
    const std::string out = run({"--guess", "--stride=336", "dump.g"}).out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "320x200 planes rgb24 stride=336  likeliest, clearly\n");
    const run_result converted = run({"-s", "auto", "--stride=336", "dump.b", "out.ppm"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(read_bytes("out.ppm"), truth);
}

struct refusal_case {
    const char* title;
    std::vector<std::string> args;
    int status;
    std::string err;
};

void PrintTo(const refusal_case& c, std::ostream* os)
{
    *os << c.title;
}

class given_refusals : public in_scratch_directory, public ::testing::WithParamInterface<refusal_case> {};

// A model that no size fits: one line, the reason, and nothing written.
TEST_P(given_refusals, give_the_reason)
{
    const refusal_case& c = GetParam();
    write_bytes("dump.raw", file_of({"rgb24", 333, 217, 0, 0, false, 2}));  // 433566 bytes
    write_bytes("dump.rgb", file_of({"rgb24", 333, 217}));
    for (const char* plane : {"dump.r", "dump.g", "dump.b"})
        write_bytes(plane, bytes(2 * 333 * 217, 7));
    write_bytes("photo.bmp", layout_files(layout::bmp, test_picture(2, 2), 2, 2)[0]);
    const run_result result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(read_bytes("out.ppm"));
}

const std::string try_help = "Try 'rgbconv --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    cases, given_refusals,
    ::testing::Values(
        refusal_case{"offset_past_the_file", {"-s", "auto", "--offset=433566", "dump.raw", "out.ppm"}, 1,
                     "rgbconv: dump.raw: --offset 433566 leaves no pixels: the file holds 433566 bytes\n"},
        refusal_case{"stride_shorter_than_a_pixel", {"--guess", "-f", "rgb48le", "--stride=5", "dump.raw"}, 1,
                     "rgbconv: dump.raw: --stride 5 is shorter than a pixel of rgb48le, 6 bytes\n"},
        refusal_case{"stride_of_nothing", {"-s", "auto", "--stride=0", "dump.raw", "out.ppm"}, 1,
                     "rgbconv: dump.raw: --stride 0 is shorter than a pixel\n"},
        refusal_case{"stride_past_the_file", {"--guess", "--offset=433000", "--stride=1000", "dump.raw"}, 1,
                     "rgbconv: dump.raw: --stride 1000 is longer than the 566 bytes of the file after --offset 433000\n"},
        refusal_case{"no_whole_line", {"-s", "auto", "--offset=7", "--stride=999", "dump.raw", "out.ppm"}, 1,
                     "rgbconv: dump.raw: --stride 999 leaves no whole line: the 433559 bytes after --offset 7 are not a "
                     "multiple of it\n"},
        refusal_case{"frame_past_the_pictures", {"-s", "auto", "--frame=2", "dump.raw", "out.ppm"}, 1,
                     "rgbconv: dump.raw: --frame 2: the bytes show 2 pictures back to back, --frame 0 to 1\n"},
        refusal_case{"frame_of_one_picture", {"--guess", "--frame=1", "dump.rgb"}, 1,
                     "rgbconv: dump.rgb: --frame 1: the bytes show one picture, not several back to back\n"},
        refusal_case{"a_format_of_pixel_interleave_alone", {"-s", "auto", "-f", "gray", "dump.rgb", "out.ppm"}, 1,
                     "rgbconv: dump.rgb: the guess weighs gray in pixel interleaved files only, not planar: give -s "
                     "WIDTHxHEIGHT with -f gray\n"},
        refusal_case{"a_format_of_pixel_interleave_alone_in_plane_files", {"--guess", "-f", "rgb48le", "dump.g"}, 1,
                     "rgbconv: dump.r: the guess weighs rgb48le in pixel interleaved files only, not plane files: give "
                     "-s WIDTHxHEIGHT with -f rgb48le\n"},
        refusal_case{"no_whole_pixels_of_the_format", {"--guess", "-f", "rgba", "--offset=1", "dump.raw"}, 1,
                     "rgbconv: dump.raw: no size fits -f rgba --offset 1: the file holds 433566 bytes\n"},
        // As with a size given, a format that the layout cannot hold, and a model of a
        // file whose header places its pixels, are usage errors.
        refusal_case{"packed_words_in_a_planar_file", {"-s", "auto", "-f", "rgb565le", "dump.rgb", "out.ppm"}, 2,
                     "rgbconv: -f rgb565le does not fit dump.rgb: its samples are packed into words, which only pixel "
                     "interleave holds\n" + try_help},
        refusal_case{"packed_words_in_a_planar_file_guessed", {"--guess", "-f", "rgb565le", "dump.rgb"}, 2,
                     "rgbconv: -f rgb565le does not fit dump.rgb: its samples are packed into words, which only pixel "
                     "interleave holds\n" + try_help},
        refusal_case{"a_header_of_a_bmp", {"--guess", "--offset=54", "photo.bmp"}, 2,
                     "rgbconv: --offset describes a raw input; photo.bmp is BMP, whose header places its pixels\n" +
                         try_help},
        refusal_case{"a_format_of_a_bmp", {"--guess", "-f", "rgba", "photo.bmp"}, 2,
                     "rgbconv: -f rgba describes a raw file; photo.bmp is BMP, whose header says how its samples lie\n" +
                         try_help},
        refusal_case{"offset_not_a_number", {"--guess", "--offset=x", "dump.raw"}, 2,
                     "rgbconv: --offset 'x' is not a number of bytes, such as --offset 512\n" + try_help}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace rgbconv::test
