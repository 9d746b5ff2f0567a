// Grey pictures that ImageMagick draws, of flat areas and of texture, written as 8-bit
// grey: never taken clearly for rgb24 of a third of their width, nor for the planes of a
// colour picture, where their bytes cannot tell them apart from one.

#include <filesystem>
#include <optional>
#include <string>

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

// A drawing of flat colours, scaled up: its grey rows are read as rgb24's lines
// nearly as smoothly, but the lines join as one grey row goes on.
TEST(grey_pictures, of_flat_areas_are_not_taken_for_rgb24_a_third_as_wide)
{
    for (const auto& [width, height] : {std::pair{480, 800}, std::pair{240, 320}, std::pair{1920, 1080}}) {
        const std::optional<bytes> file = grey_picture("netscape:", width, height);
        if (!file)
            GTEST_SKIP() << "needs ImageMagick";
        const size_guess guess = guess_size(file->size(), raw_layouts, reader_of(*file));
        ASSERT_FALSE(guess.candidates.empty());
        const size_candidate& best = guess.candidates.front();
        if (guess.verdict == guess_verdict::clear) {
            EXPECT_EQ(named(best), std::to_string(width) + "x" + std::to_string(height) + " gray");
        }
    }
}

// Two pictures back to back, read as planes: the planes join as smoothly as the rows of
// each picture go on, which a colour picture's planes seldom do.
TEST(grey_pictures, back_to_back_are_not_taken_for_the_planes_of_a_colour_picture)
{
    const std::optional<bytes> first = grey_picture("netscape:", 1280, 720);
    const std::optional<bytes> second = grey_picture("granite:", 1280, 720);
    if (!first || !second)
        GTEST_SKIP() << "needs ImageMagick";
    bytes file = *first;
    file.insert(file.end(), second->begin(), second->end());
    const size_guess guess = guess_size(file.size(), raw_layouts, reader_of(file));
    ASSERT_FALSE(guess.candidates.empty());
    EXPECT_NE(guess.verdict, guess_verdict::clear) << named(guess.candidates.front());
}

}  // namespace
}  // namespace rgbconv::test
