// The size guess: the sizes and layouts that fit a length, and the ranking of pictures whose size
// and layout are known, written out by the layouts' definitions.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Reads the files held in memory; past their end, zeros.
byte_reader reader_of(const std::vector<bytes>& files)
{
    return [&files](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < files[file].size() ? files[file][offset + i] : 0;
        return failure{};
    };
}

std::string size_of(const size_candidate& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " " + layout_title(c.kind);
}

constexpr layout raw_layouts[] = {layout::rgb, layout::cpi, layout::cli};

// The guess for a planar picture written in `kind`: among the three one-file layouts,
// or for the plane files among themselves.
size_guess guess_of(const bytes& planar, int width, int height, layout kind)
{
    const std::vector<bytes> files = layout_files(kind, planar, width, height);
    const layout planes[] = {layout::planes};
    return guess_size(files[0].size(), kind == layout::planes ? std::span<const layout>(planes) : raw_layouts,
                      reader_of(files));
}

TEST(fitting_sizes, are_every_factor_pair_narrowest_first)
{
    const auto listed = [](std::uint64_t pixels) {
        std::string text;
        for (const fitting_size s : fitting_sizes(pixels))
            text += std::to_string(s.width) + "x" + std::to_string(s.height) + " ";
        return text;
    };
    EXPECT_EQ(listed(0), "");
    EXPECT_EQ(listed(1), "1x1 ");
    EXPECT_EQ(listed(7), "1x7 7x1 ");
    EXPECT_EQ(listed(12), "1x12 2x6 3x4 4x3 6x2 12x1 ");
    EXPECT_EQ(listed(16), "1x16 2x8 4x4 8x2 16x1 ");
    EXPECT_EQ(fitting_sizes(640 * 480).size(), 78u);    // 2^12 * 3 * 5^2: 13 * 2 * 3
    EXPECT_EQ(fitting_sizes(4112 * 3008).size(), 44u);  // 2^10 * 257 * 47: 11 * 2 * 2
    EXPECT_EQ(fitting_sizes(2147483647).size(), 2u);    // a prime
}

TEST(size_guess, finds_no_size_for_an_empty_file_or_one_not_of_whole_pixels)
{
    const std::vector<bytes> files{bytes(10, 1)};
    for (const std::uint64_t length : {0u, 10u, 3u * 5 + 1}) {
        const size_guess guess = guess_size(length, raw_layouts, reader_of(files));
        EXPECT_EQ(guess.verdict, guess_verdict::none_fits) << length;
        EXPECT_TRUE(guess.candidates.empty()) << length;
    }
    const layout planes[] = {layout::planes};
    const std::vector<bytes> plane_files(3, bytes(10, 1));
    EXPECT_EQ(guess_size(10, planes, reader_of(plane_files)).candidates.size(), 4u);  // 1x10 2x5 5x2 10x1
}

// A pixel is three 8-bit samples: three bytes of a file of one layout, one byte of each
// plane file.
TEST(pixels_in_file, are_the_whole_pixels_a_length_holds_in_each_file)
{
    constexpr std::uint64_t big = std::uint64_t{1} << 41;
    const struct {
        layout kind;
        std::uint64_t length;
        std::optional<std::uint64_t> pixels;
    } cases[] = {
        {layout::rgb, 0, 0},
        {layout::rgb, 3, 1},
        {layout::cpi, 30, 10},
        {layout::cli, 31, std::nullopt},
        {layout::cpi, 32, std::nullopt},
        {layout::rgb, 3 * big, big},
        {layout::cli, 3 * big + 2, std::nullopt},
        {layout::planes, 0, 0},
        {layout::planes, 1, 1},
        {layout::planes, 31, 31},
        {layout::planes, big + 1, big + 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixels_in_file(c.length, c.kind), c.pixels) << layout_title(c.kind) << " " << c.length;
        EXPECT_EQ(pixel_bytes_in_each_file(c.kind), c.kind == layout::planes ? 1u : 3u) << layout_title(c.kind);
    }
}

// A file of one layout may be any of the three raw layouts of one file; the plane files
// only the plane files.
TEST(layouts_guessed_with, are_the_raw_layouts_of_one_file_or_the_plane_files)
{
    const std::vector<layout> one_file{layout::rgb, layout::cpi, layout::cli};
    for (const layout kind : one_file) {
        const std::span<const layout> guessed = layouts_guessed_with(kind);
        EXPECT_EQ(std::vector<layout>(guessed.begin(), guessed.end()), one_file) << layout_title(kind);
    }
    const std::span<const layout> guessed = layouts_guessed_with(layout::planes);
    EXPECT_EQ(std::vector<layout>(guessed.begin(), guessed.end()), std::vector<layout>{layout::planes});
}

// A length of more pixels than a guess lists is told apart from one that fits none,
// without a byte read.
TEST(size_guess, is_too_large_past_the_most_pixels_it_lists)
{
    std::uint64_t reads = 0;
    const byte_reader counting = [&](std::size_t, std::uint64_t, unsigned char* to, std::size_t size) {
        ++reads;
        std::fill(to, to + size, 0);
        return failure{};
    };
    const layout planes[] = {layout::planes};
    const struct {
        std::uint64_t length;
        std::span<const layout> kinds;
        guess_verdict verdict;
    } cases[] = {
        {3 * (most_pixels_guessed + 1), raw_layouts, guess_verdict::too_large},
        {3 * (most_pixels_guessed + 1) + 1, raw_layouts, guess_verdict::none_fits},
        {most_pixels_guessed + 1, planes, guess_verdict::too_large},
    };
    for (const auto& c : cases) {
        const size_guess guess = guess_size(c.length, c.kinds, counting);
        EXPECT_EQ(guess.verdict, c.verdict) << c.length;
        EXPECT_TRUE(guess.candidates.empty()) << c.length;
    }
    EXPECT_EQ(reads, 0u);
}

struct known_picture {
    const char* title;
    int width;
    int height;
};

class known_pictures : public ::testing::TestWithParam<std::tuple<known_picture, layout>> {};

TEST_P(known_pictures, are_guessed_clearly_in_each_layout)
{
    const auto [picture, kind] = GetParam();
    const size_guess guess = guess_of(smooth_picture(picture.width, picture.height), picture.width, picture.height, kind);
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& best = guess.candidates.front();
    EXPECT_EQ(size_of(best), size_of({static_cast<std::uint64_t>(picture.width),
                                      static_cast<std::uint64_t>(picture.height), kind}));
    EXPECT_EQ(guess.verdict, guess_verdict::clear);
    EXPECT_LE(guess.bytes_read, 2 * guess_read_budget);
}

INSTANTIATE_TEST_SUITE_P(
    sizes, known_pictures,
    ::testing::Combine(::testing::Values(known_picture{"landscape", 64, 48}, known_picture{"portrait", 48, 64},
                                         known_picture{"primes", 67, 131}, known_picture{"wide", 400, 30},
                                         known_picture{"tall", 30, 400}, known_picture{"odd_width", 641, 120}),
                       ::testing::Values(layout::rgb, layout::planes, layout::cpi, layout::cli)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).title) + "_" + layout_title(std::get<1>(info.param));
    });

TEST(size_guess, of_a_radial_gradient_is_its_size)
{
    constexpr int width = 90, height = 60;
    bytes planar(3 * width * height);
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                planar[static_cast<std::size_t>((k * height + r) * width + c)] =
                    static_cast<unsigned char>(40 * k + 2.5 * std::hypot(r - 20, c - 50));
    for (const layout kind : raw_layouts) {
        const size_guess guess = guess_of(planar, width, height, kind);
        EXPECT_EQ(size_of(guess.candidates.front()), size_of({width, height, kind}));
        EXPECT_EQ(guess.verdict, guess_verdict::clear) << layout_title(kind);
    }
}

// Where the bytes hold no rows to see, the guess says so rather than pick, and lists
// the sizes squarer first.
TEST(size_guess, cannot_tell_a_flat_picture_or_a_line)
{
    const bytes flat(3 * 64 * 48, 0);  // a sparse file reads as zeros
    std::vector<std::tuple<const char*, bytes, int, int>> pictures{
        {"flat", bytes(3 * 64 * 48, 77), 64, 48},
        {"flat_in_colour", {}, 64, 48},
        {"one_row", smooth_picture(6000, 1), 6000, 1},
        {"one_column", smooth_picture(1, 6000), 1, 6000},
    };
    bytes& coloured = std::get<1>(pictures[1]);
    for (int k = 0; k < 3; ++k)
        coloured.insert(coloured.end(), 64 * 48, static_cast<unsigned char>(50 + 80 * k));
    for (const auto& [title, planar, width, height] : pictures)
        for (const layout kind : {layout::rgb, layout::cpi, layout::cli}) {
            const size_guess guess = guess_of(planar, width, height, kind);
            EXPECT_EQ(guess.verdict, guess_verdict::cannot_tell) << title << " " << layout_title(kind);
        }
    const size_guess guess = guess_of(flat, 64, 48, layout::cpi);
    const size_candidate& first = guess.candidates.front();
    EXPECT_EQ(first.width * first.height, 64u * 48);  // of the sizes that fit, the squarest
}

TEST(size_guess, does_not_claim_a_lead_in_a_tiny_picture)
{
    for (const layout kind : raw_layouts) {
        const size_guess guess = guess_of(smooth_picture(7, 5), 7, 5, kind);
        EXPECT_NE(guess.verdict, guess_verdict::clear) << layout_title(kind);
        EXPECT_EQ(guess.candidates.size(), 3 * 4u);  // 1x35 5x7 7x5 35x1 in three layouts
    }
}

// A 2 GiB file is read in a few MiB: the picture is made up as it is read.
TEST(size_guess, reads_a_few_MiB_of_a_2_GiB_file)
{
    constexpr std::uint64_t width = 2 * 3 * 7 * 11 * 31, height = 151 * 331;  // 715827882 pixels
    std::uint64_t bytes_read = 0;
    const byte_reader picture = [&](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        bytes_read += size;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t pixel = (offset + i) / 3, k = (offset + i) % 3;
            const double r = static_cast<double>(pixel / width), c = static_cast<double>(pixel % width);
            to[i] = static_cast<unsigned char>(100 + 40 * std::sin(r / 9) * std::cos(c / 13) + 30 * std::sin((r + 2 * c) / 17) +
                                               20 * static_cast<double>(k));
        }
        return failure{};
    };
    const size_guess guess = guess_size(3 * width * height, raw_layouts, picture);
    EXPECT_EQ(guess.bytes_read, bytes_read);
    EXPECT_LE(bytes_read, 2 * guess_read_budget);
    EXPECT_EQ(size_of(guess.candidates.front()), size_of({width, height, layout::cpi}));
}

TEST(size_guess, in_one_layout_ranks_that_layouts_candidates_again)
{
    const size_guess guess = guess_of(smooth_picture(64, 48), 64, 48, layout::cpi);
    const size_guess as_cpi = in_layout(guess, layout::cpi);
    EXPECT_EQ(size_of(as_cpi.candidates.front()), "64x48 cpi");
    EXPECT_EQ(as_cpi.verdict, guess_verdict::clear);
    const size_guess as_rgb = in_layout(guess, layout::rgb);
    EXPECT_EQ(as_rgb.candidates.size(), fitting_sizes(64 * 48).size());
    for (const size_candidate& c : as_rgb.candidates)
        EXPECT_EQ(c.kind, layout::rgb);
}

TEST(compare_sizes, finds_the_swap_of_a_size_likelier)
{
    const std::vector<bytes> files = layout_files(layout::cpi, smooth_picture(64, 48), 64, 48);
    const size_guess guess = compare_sizes({{48, 64, layout::cpi}, {64, 48, layout::cpi}}, reader_of(files));
    EXPECT_EQ(size_of(guess.candidates.front()), "64x48 cpi");
    EXPECT_EQ(guess.verdict, guess_verdict::clear);
}

// The check of a size given, as a conversion makes it of every raw input: of a square
// 4096 x 4096, in each layout of one file. It samples runs of about 220 pixels in some 53
// pairs of rows; a row and the one above lie within 8 KiB in each plane of the planar
// layout and in the line-interleaved one, and 12 KiB apart in the pixel-interleaved one,
// so a pair of rows takes a read in each plane, one in .cli and two in .cpi: 6 in all,
// where reading each channel's run of each row alone took 14.
TEST(compare_sizes, reads_each_pair_of_rows_sampled_in_few_reads)
{
    constexpr std::uint64_t side = 4096;
    std::uint64_t reads = 0;
    const byte_reader picture = [&](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        ++reads;
        for (std::size_t i = 0; i < size; ++i)
            to[i] = static_cast<unsigned char>((offset + i) * 7 / 3);
        return failure{};
    };
    const size_guess guess =
        compare_sizes({{side, side, layout::cpi}, {side, side, layout::rgb}, {side, side, layout::cli}}, picture);
    ASSERT_FALSE(guess.failed);
    constexpr std::uint64_t row_pairs = 54;
    EXPECT_GT(reads, 0u);
    EXPECT_LE(reads, 6 * row_pairs);
}

TEST(size_guess, gives_the_error_of_a_failed_read)
{
    const byte_reader failing = [](std::size_t, std::uint64_t, unsigned char*, std::size_t) {
        return system_failure(stage::reading, {}, EIO);
    };
    EXPECT_EQ(guess_size(3 * 64 * 48, raw_layouts, failing).failed.system_error, EIO);
}

}  // namespace
}  // namespace rgbconv::test
