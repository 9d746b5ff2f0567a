// The size guess on pictures that are not photographs: tiles and ordered dithers, whose
// rows repeat a pattern that other widths fit too, strokes on white, flat colours with an
// edge, dark noise. Whatever the guess ranks first, a lead it calls clear is the truth, the
// lines it prints numbers for are in their order, and a file of its own layout is never
// told to be renamed.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "guess_contents.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

class guessed_content : public ::testing::TestWithParam<std::tuple<content, layout>> {
protected:
    void SetUp() override
    {
        const auto& [picture, kind] = GetParam();
        files = layout_files(kind, picture.picture(picture.width, picture.height), picture.width, picture.height);
        guess = guess_size(files[0].size(), raw_layouts, reader_of(files));
        ASSERT_FALSE(guess.failed);
        ASSERT_FALSE(guess.candidates.empty());
    }
    bool is_the_truth(const size_candidate& c) const
    {
        const auto& [picture, kind] = GetParam();
        return c.width == static_cast<std::uint64_t>(picture.width) &&
               c.height == static_cast<std::uint64_t>(picture.height) && c.kind == kind;
    }
    std::vector<bytes> files;
    size_guess guess;
};

TEST_P(guessed_content, leads_clearly_only_with_the_truth)
{
    const auto& [picture, kind] = GetParam();
    for (const std::optional<layout> named : {std::optional<layout>(), std::optional<layout>(kind)}) {
        const size_guess as_named = guess_as_named(guess, named);
        if (takes_the_first(as_named)) {
            EXPECT_TRUE(is_the_truth(as_named.candidates.front()))
                << as_named.candidates.front().width << "x" << as_named.candidates.front().height << " "
                << layout_title(as_named.candidates.front().kind) << (named ? " named" : "");
        }
    }
    if (std::string(picture.title) == "photograph") {
        EXPECT_TRUE(takes_the_first(guess));
    }
}

// A tile repeats along its rows every 16 pixels: a narrower width cuts it, and whatever
// width the guess ranks first, it leads no clearer than the other multiples of 16.
TEST_P(guessed_content, takes_no_width_narrower_than_a_pattern_its_rows_repeat)
{
    const auto& [picture, kind] = GetParam();
    const std::string title = picture.title;
    if (title.starts_with("bricks")) {
        EXPECT_GE(guess.candidates.front().width, 16u);
        EXPECT_NE(guess.verdict, guess_verdict::clear);
    }
    if (title == "ordered_dither") {
        EXPECT_NE(guess.verdict, guess_verdict::clear);
    }
}

// The numbers --guess prints, "2.5 times as rough", are those of the candidates that show
// rows, looked at closely, after the first: listed in their order.
TEST_P(guessed_content, lists_the_rows_it_compares_by_their_roughness)
{
    const size_candidate& best = guess.candidates.front();
    if (!best.shows_rows)
        return;
    double last = 0;
    for (std::size_t i = 1; i < guess.candidates.size(); ++i) {
        const size_candidate& c = guess.candidates[i];
        if (!c.shows_rows || !c.leader || is_rows_side_by_side(c, best) || is_pictures_stacked(c, best) ||
            c.beside_pitch || narrower_than_its_pattern(c, guess))
            continue;
        EXPECT_GE(c.roughness, last) << i;
        EXPECT_GE(c.roughness, best.roughness) << i;
        last = c.roughness;
    }
}

TEST_P(guessed_content, tells_a_file_of_its_own_layout_to_keep_its_name)
{
    const auto& [picture, kind] = GetParam();
    EXPECT_EQ(clearly_another_layout(guess, guess_as_named(guess, kind), kind), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(pictures, guessed_content, ::testing::Combine(::testing::ValuesIn(contents), ::testing::ValuesIn(raw_layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).title) + "_" + layout_title(std::get<1>(info.param));
                         });

// The picture in one channel of 8-bit grey, the mean of its channels, in 16-bit words
// of rgb565le, each field round(v * most / 255), or as argb, each pixel's alpha 255 before
// its samples; written from their definitions.
bytes written_as(const std::string& format, const bytes& planar, int width, int height)
{
    const auto pixels = static_cast<std::size_t>(width * height);
    bytes file;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned r = planar[i], g = planar[pixels + i], b = planar[2 * pixels + i];
        if (format == "gray") {
            file.push_back(static_cast<unsigned char>((r + g + b) / 3));
            continue;
        }
        if (format == "argb") {
            file.insert(file.end(), {255, static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
            continue;
        }
        const auto narrowed = [](unsigned v, unsigned most) { return (2 * v * most + 255) / 510; };
        const unsigned word = narrowed(r, 31) << 11 | narrowed(g, 63) << 5 | narrowed(b, 31);
        file.push_back(static_cast<unsigned char>(word & 0xff));
        file.push_back(static_cast<unsigned char>(word >> 8));
    }
    return file;
}

class guessed_format_content : public ::testing::TestWithParam<std::tuple<content, const char*>> {};

// Whatever the picture, a lead the guess calls clear is the picture: its size, pixel
// interleaved, in the format's bytes a pixel and channels.
TEST_P(guessed_format_content, leads_clearly_only_with_the_truth)
{
    const auto& [picture, format] = GetParam();
    const std::vector<bytes> files = {written_as(format, picture.picture(picture.width, picture.height), picture.width, picture.height)};
    const size_guess guess = guess_size(files[0].size(), raw_layouts, reader_of(files));
    ASSERT_FALSE(guess.failed);
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& best = guess.candidates.front();
    const bool grey = std::string(format) == "gray";
    if (takes_the_first(guess)) {
        EXPECT_EQ(std::to_string(best.width) + "x" + std::to_string(best.height) + " " + layout_title(best.kind),
                  std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " + layout_title(layout::cpi));
        EXPECT_EQ(format_of(best).pixel_bytes(), grey ? 1u : std::string(format) == "argb" ? 4u : 2u) << format_of(best).name;
        EXPECT_EQ(format_of(best).grey(), grey) << format_of(best).name;
    }
    if (std::string(picture.title) == "photograph") {
        EXPECT_TRUE(takes_the_first(guess)) << best.width << "x" << best.height << " " << format_of(best).name;
    }
}

INSTANTIATE_TEST_SUITE_P(pictures, guessed_format_content,
                         ::testing::Combine(::testing::ValuesIn(contents), ::testing::Values("gray", "rgb565le", "argb")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).title) + "_" + std::get<1>(info.param);
                         });

// Planar bytes named pixel interleaved: the guess says which layout they show.
TEST(clearly_another_layout, names_the_layout_a_misnamed_file_shows)
{
    const std::vector<bytes> files = layout_files(layout::rgb, smooth_picture(320, 240), 320, 240);
    const size_guess any = guess_size(files[0].size(), raw_layouts, reader_of(files));
    EXPECT_EQ(clearly_another_layout(any, guess_as_named(any, layout::cpi), layout::cpi), std::optional(layout::rgb));
}

// A picture of fewer than 1000 pixels is too small to tell, whatever it shows.
TEST(size_guess, says_a_picture_of_fewer_than_1000_pixels_has_too_few)
{
    for (const layout kind : raw_layouts) {
        const std::vector<bytes> files = layout_files(kind, smooth_picture(33, 30), 33, 30);
        EXPECT_EQ(guess_size(files[0].size(), raw_layouts, reader_of(files)).verdict, guess_verdict::too_few);
    }
}

}  // namespace
}  // namespace rgbconv::test
