// Dumps of pictures that ImageMagick draws: grey ones of flat areas, never taken for rgb24
// a third as wide or as tall, whose bytes they are too; and 5-6-5 ones that ffmpeg
// writes, dithered, never taken clearly at twice their width.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "child_process.hpp"

#include "formats/guess/size_guess.hpp"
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

// ImageMagick's built-in picture scaled to cover width x height and cropped, in rgb24,
// then in 8-bit grey; nothing where ImageMagick is missing or fails.
std::optional<bytes> grey_picture(const std::string& source, int width, int height)
{
    const std::filesystem::path convert = "/usr/bin/convert";
    if (!std::filesystem::exists(convert))
        return std::nullopt;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    child_options cut;
    cut.arguments = {source, "-resize", size + "^", "-gravity", "center", "-extent", size, "-depth", "8", "rgb:-"};
    const child_result rgb = run_program(convert, "", cut);
    child_options grey;
    grey.arguments = {"-size", size, "-depth", "8", "rgb:-", "-colorspace", "gray", "-depth", "8", "gray:-"};
    const child_result result = run_program(convert, rgb.out, grey);
    if (rgb.exit_status != 0 || result.exit_status != 0 || result.out.size() != static_cast<std::size_t>(width * height))
        return std::nullopt;
    return bytes(result.out.begin(), result.out.end());
}

std::string named(const size_candidate& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + format_of(c).name;
}

// Drawings of flat colours and a photograph of a white background, scaled up: their grey
// bytes change at a few edges, and read as rgb24 lines or planes nearly as smoothly, where
// the rows are read as lines or the picture as planes. They are grey pictures first, and
// lead clearly in no other reading.
TEST(grey_pictures, of_flat_areas_are_grey_first)
{
    const struct {
        const char* source;
        int width;
        int height;
    } cases[] = {
        {"netscape:", 480, 800}, {"netscape:", 1023, 677}, {"rose:", 240, 320}, {"rose:", 1023, 677},
        {"rose:", 333, 555},     {"logo:", 480, 800},      {"logo:", 333, 555},
    };
    for (const auto& c : cases) {
        const std::optional<bytes> file = grey_picture(c.source, c.width, c.height);
        if (!file)
            GTEST_SKIP() << "needs ImageMagick";
        const size_guess guess = guess_size(file->size(), raw_layouts, reader_of(*file));
        ASSERT_FALSE(guess.candidates.empty());
        EXPECT_EQ(named(guess.candidates.front()), std::to_string(c.width) + "x" + std::to_string(c.height) + " gray")
            << c.source;
    }
}

// The picture in rgb24 bytes, as `grey_picture` cuts it, written by ffmpeg as rgb565le,
// which dithers it in a pattern of two rows; nothing where either tool is missing.
std::optional<bytes> dithered_words(const std::string& source, int width, int height)
{
    const std::filesystem::path convert = "/usr/bin/convert", ffmpeg = "/usr/bin/ffmpeg";
    if (!std::filesystem::exists(convert) || !std::filesystem::exists(ffmpeg))
        return std::nullopt;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    child_options cut;
    cut.arguments = {source, "-resize", size + "^", "-gravity", "center", "-extent", size, "-depth", "8", "rgb:-"};
    const child_result rgb = run_program(convert, "", cut);
    child_options words;
    words.arguments = {"-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-i", "pipe:0",
                       "-pix_fmt", "rgb565le", "-f", "rawvideo", "pipe:1"};
    const child_result result = run_program(ffmpeg, rgb.out, words);
    if (rgb.exit_status != 0 || result.exit_status != 0 || result.out.size() != static_cast<std::size_t>(2 * width * height))
        return std::nullopt;
    return bytes(result.out.begin(), result.out.end());
}

// Rows two apart share the dither, so the rows side by side are smoother than the
// picture's own; two equal frames of them too.
TEST(dithered_words, are_never_clearly_twice_as_wide)
{
    for (const char* source : {"granite:", "rose:"})
        for (const auto& [width, height] : {std::pair{333, 555}, std::pair{320, 240}}) {
            const std::optional<bytes> picture = dithered_words(source, width, height);
            if (!picture)
                GTEST_SKIP() << "needs ImageMagick and ffmpeg";
            bytes file = *picture;
            file.insert(file.end(), picture->begin(), picture->end());
            const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(file));
            ASSERT_FALSE(guess.candidates.empty());
            EXPECT_NE(guess.verdict == guess_verdict::clear ? guess.candidates.front().width : 0, static_cast<std::uint64_t>(2 * width))
                << source << " " << named(guess.candidates.front());
        }
}

}  // namespace
}  // namespace rgbconv::test
