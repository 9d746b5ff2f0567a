// Dumps of pictures that ImageMagick draws: grey ones of flat areas, never taken for rgb24
// a third as wide or as tall, whose bytes they are too; and 5-6-5 ones that ffmpeg
// writes, dithered, never taken clearly at twice their width.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"

#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "guess_contents.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

const std::filesystem::path convert = "/usr/bin/convert", ffmpeg = "/usr/bin/ffmpeg";

// ImageMagick's built-in picture scaled to cover width x height and cropped, in rgb24
// bytes; nothing where ImageMagick is missing or fails.
std::optional<std::string> cut_picture(const std::string& source, const std::string& size)
{
    if (!std::filesystem::exists(convert))
        return std::nullopt;
    child_options cut;
    cut.arguments = {source, "-resize", size + "^", "-gravity", "center", "-extent", size, "-depth", "8", "rgb:-"};
    const child_result rgb = run_program(convert, "", cut);
    return rgb.exit_status == 0 ? std::optional<std::string>(rgb.out) : std::nullopt;
}

// The picture `program` writes of a picture cut, with `arguments`, of `pixel_bytes` a pixel.
std::optional<bytes> written(const std::filesystem::path& program, const std::string& source, int width, int height,
                             std::vector<std::string> arguments, int pixel_bytes)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::optional<std::string> rgb = cut_picture(source, size);
    if (!rgb || !std::filesystem::exists(program))
        return std::nullopt;
    child_options options;
    options.arguments = std::move(arguments);
    const child_result result = run_program(program, *rgb, options);
    if (result.exit_status != 0 || result.out.size() != static_cast<std::size_t>(pixel_bytes * width * height))
        return std::nullopt;
    return bytes(result.out.begin(), result.out.end());
}

// The picture cut, in 8-bit grey.
std::optional<bytes> grey_picture(const std::string& source, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return written(convert, source, width, height,
                   {"-size", size, "-depth", "8", "rgb:-", "-colorspace", "gray", "-depth", "8", "gray:-"}, 1);
}

std::string named(const size_candidate& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + format_of(c).name;
}

// Drawings of flat colours and a photograph of a white background, scaled up: their grey
// bytes change at a few edges, and read as rgb24 lines or planes nearly as smoothly, where
// the rows are read as lines or the picture as planes. They are grey pictures first, and
// lead clearly in no other reading. Swatches in columns, cut narrow, have thirds that go
// together as a colour picture's lines do, and lines that join where nothing changes: as
// lines they may come first, but never clearly.
TEST(grey_pictures, of_flat_areas_are_grey_first)
{
    const struct {
        const char* source;
        int width;
        int height;
        bool grey_first;
    } cases[] = {
        {"netscape:", 480, 800, true}, {"netscape:", 1023, 677, true}, {"netscape:", 240, 320, false},
        {"netscape:", 333, 555, false}, {"rose:", 240, 320, true},     {"rose:", 1023, 677, true},
        {"rose:", 333, 555, true},      {"logo:", 480, 800, true},     {"logo:", 333, 555, true},
    };
    for (const auto& c : cases) {
        const std::optional<bytes> file = grey_picture(c.source, c.width, c.height);
        if (!file)
            GTEST_SKIP() << "needs ImageMagick";
        const std::vector<bytes> files{*file};
        const size_guess guess = guess_size(file->size(), raw_layouts, reader_of(files));
        ASSERT_FALSE(guess.candidates.empty());
        const std::string truth = std::to_string(c.width) + "x" + std::to_string(c.height) + " gray";
        if (c.grey_first || takes_the_first(guess)) {
            EXPECT_EQ(named(guess.candidates.front()), truth) << c.source << " " << c.width << "x" << c.height;
        }
    }
}

// The picture cut, written by ffmpeg as rgb565le, which dithers it in a pattern of two rows.
std::optional<bytes> dithered_words(const std::string& source, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return written(ffmpeg, source, width, height,
                   {"-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-i", "pipe:0", "-pix_fmt",
                    "rgb565le", "-f", "rawvideo", "pipe:1"},
                   2);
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
            const std::vector<bytes> files{file};
            const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(files));
            ASSERT_FALSE(guess.candidates.empty());
            EXPECT_NE(guess.verdict == guess_verdict::clear ? guess.candidates.front().width : 0, static_cast<std::uint64_t>(2 * width))
                << source << " " << named(guess.candidates.front());
        }
}

}  // namespace
}  // namespace rgbconv::test
