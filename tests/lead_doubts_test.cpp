// The readings that doubt a clear lead, on rows written here by their definition: rows
// that end in zeros as padding does, or in a margin too wide for it; the lines of a grey
// line-interleaved picture each read as a row, and a planar picture's rows read as lines;
// two pictures whose second is the first scrolled far; a page three times as tall read
// as planes; a colour picture without colour read as grey.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/guess/frame_seams.hpp"
#include "formats/guess/sample_groups.hpp"
#include "formats/guess/line_triples.hpp"
#include "formats/guess/planes_together.hpp"
#include "formats/guess/row_ends.hpp"
#include "formats/guess/size_guess.hpp"
#include "formats/guess/wrapped_rows.hpp"
#include "guess_contents.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// A smooth picture's rows as rgb24, or as rgb0 with its padding byte 0, each followed by
// `zeros` zero bytes; `black` pixels of each row's end black.
bytes rows_ending_in(int width, int height, std::size_t zeros, int black, bool rgb0)
{
    const bytes planar = smooth_picture(width, height);
    const auto pixels = static_cast<std::size_t>(width * height);
    bytes file;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * width + c);
            for (std::size_t k = 0; k < 3; ++k)
                file.push_back(c >= width - black ? 0 : std::max<unsigned char>(1, planar[k * pixels + i]));
            if (rgb0)
                file.push_back(0);
        }
        file.insert(file.end(), zeros, 0);
    }
    return file;
}

TEST(may_end_in_padding, only_where_every_row_ends_in_fewer_zeros_than_padding_takes)
{
    const struct {
        const char* title;
        std::size_t zeros;
        int black;  // pixels
        bool rgb0;
        bool padded;
    } cases[] = {
        {"no zeros", 0, 0, false, false},
        {"a pixel of zeros", 3, 0, false, true},
        {"padded to 64 bytes", 48, 0, false, true},
        {"63 bytes, 21 pixels", 63, 0, false, true},
        {"rgb0 padded by 64 bytes, each pixel's padding byte zero", 64, 0, true, true},
        {"a black margin too wide for padding", 0, 30, false, false},
        {"a black margin and padding", 48, 30, false, false},
    };
    const int width = 320, height = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<bytes> files{rows_ending_in(width, height, c.zeros, c.black, c.rgb0)};
        const bytes& file = files[0];
        const std::uint64_t pixel = c.rgb0 ? 4 : 3;
        // The packed rows of the wider picture that the padding makes.
        size_candidate wider{.width = width + c.zeros / pixel, .height = height, .kind = layout::cpi};
        if (c.rgb0)
            wider.format = find_sample_format("rgb0");
        ASSERT_EQ(line_pitch(wider) * height, file.size());
        bool padded = true;
        std::uint64_t bytes_read = 0;
        EXPECT_FALSE(may_end_in_padding(wider, reader_of(files), padded, bytes_read));
        EXPECT_EQ(padded, c.padded);
        EXPECT_GT(bytes_read, 0u);
    }
    bool padded = true;
    std::uint64_t bytes_read = 0;
    const std::vector<bytes> black{bytes(320 * 3 * 60, 0)};
    EXPECT_FALSE(may_end_in_padding({.width = 320, .height = 60, .kind = layout::cpi}, reader_of(black), padded, bytes_read));
    EXPECT_FALSE(padded) << "a black picture";
}

// The line-interleaved rows of a picture `width` wide, each sample of channel k the grey
// value plus `tint` * k.
bytes line_interleaved(int width, int height, int tint)
{
    const bytes planar = smooth_picture(width, height);
    bytes file;
    for (int r = 0; r < height; ++r)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < width; ++c)
                file.push_back(static_cast<unsigned char>(std::min(255, planar[static_cast<std::size_t>(r * width + c)] + tint * k)));
    return file;
}

TEST(rows_in_threes, where_each_line_of_a_grey_picture_is_read_as_a_row)
{
    const struct {
        const char* title;
        int tint;
        layout kind;
        std::uint64_t read_width;
        bool in_threes;
    } cases[] = {
        {"grey, line interleaved at a third of its width", 0, layout::cli, 160, true},
        {"grey, its lines read as planar rows", 0, layout::rgb, 480, true},
        {"grey, line interleaved at its width", 0, layout::cli, 480, false},
        {"coloured, line interleaved at its width", 40, layout::cli, 480, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<bytes> files{line_interleaved(480, 90, c.tint)};
        const bytes& file = files[0];
        const size_candidate read_as{.width = c.read_width, .height = file.size() / 3 / c.read_width, .kind = c.kind};
        bool in_threes = !c.in_threes;
        std::uint64_t bytes_read = 0;
        EXPECT_FALSE(rows_in_threes(read_as, reader_of(files), in_threes, bytes_read));
        EXPECT_EQ(in_threes, c.in_threes);
    }
    const std::vector<bytes> planar{smooth_picture(480, 90)};
    bool in_threes = true;
    std::uint64_t bytes_read = 0;
    EXPECT_FALSE(rows_in_threes({.width = 480, .height = 90, .kind = layout::rgb}, reader_of(planar), in_threes, bytes_read));
    EXPECT_FALSE(in_threes) << "a planar picture at its width";
}

// A planar picture drawn at four times its size, each of its rows four times over, read
// as lines: only some of its rows, three to a row of lines, fall in one group of four. A
// grey line-interleaved picture has its three lines equal in every row.
TEST(lines_unlike_elsewhere, where_the_rows_of_a_planar_picture_drawn_large_are_read_as_lines)
{
    const int width = 320, height = 120, scale = 4;
    const bytes small = smooth_picture(width / scale, height / scale);
    std::vector<bytes> planar{bytes{}};
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                planar[0].push_back(small[static_cast<std::size_t>((k * height / scale + r / scale) * width / scale + c / scale)]);
    const std::vector<bytes> grey{line_interleaved(width, height, 0)};
    const struct {
        const char* title;
        const std::vector<bytes>& files;
        bool unlike;
    } cases[] = {
        {"a planar picture drawn large", planar, true},
        {"a grey line-interleaved picture", grey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // As the sampling saw it: no pixel of colour.
        const size_candidate lines{.width = width, .height = height, .kind = layout::cli, .coloured = 0};
        bool unlike = !c.unlike;
        std::uint64_t bytes_read = 0;
        EXPECT_FALSE(lines_unlike_elsewhere(lines, reader_of(c.files), unlike, bytes_read));
        EXPECT_EQ(unlike, c.unlike);
    }
}

// Black strokes on white as grey samples: the first plane of the content's planar picture.
bytes grey_page(int width, int height)
{
    const auto page = std::find_if(contents.begin(), contents.end(), [](const content& c) {
        return std::string(c.title) == "strokes_on_white";
    });
    bytes planes = page->picture(width, height);
    planes.resize(static_cast<std::size_t>(width * height));
    return planes;
}

// A page three times as tall, read as planes, cuts it into thirds whose strokes lie in
// other places; a page of black strokes stored as planes has them in the same.
TEST(planes_unrelated, where_a_page_three_times_as_tall_is_read_as_planes)
{
    const int width = 800, height = 600;
    const bytes page = grey_page(width, height);
    const std::vector<bytes> tall{grey_page(width, 3 * height)};
    const std::vector<bytes> planes{[&] {
        bytes three;
        for (int k = 0; k < 3; ++k)
            three.insert(three.end(), page.begin(), page.end());
        return three;
    }()};
    const struct {
        const char* title;
        const std::vector<bytes>& files;
        double coloured;
        bool unrelated;
    } cases[] = {
        {"a page three times as tall", tall, 0.3, true},
        {"a page stored as planes", planes, 0.3, false},
        {"planes of much colour, which may go their own ways", tall, 0.9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const size_candidate read_as{.width = width, .height = height, .kind = layout::rgb, .coloured = c.coloured};
        bool unrelated = !c.unrelated;
        std::uint64_t bytes_read = 0;
        EXPECT_FALSE(planes_unrelated(read_as, reader_of(c.files), unrelated, bytes_read));
        EXPECT_EQ(unrelated, c.unrelated);
    }
}

// Grey read three or two times as wide: the rows of an rgb24 picture, each padded with 64
// zeros, read as grey; three equal pictures of it, or of 16-bit grey, read as planes
// without colour. Where every pixel is grey, its samples go in threes from each row's
// start; each 16-bit sample's bytes in twos, alike where widened from 8 bits, else its low
// byte changing far more.
TEST(samples_in_groups, where_a_colour_picture_without_colour_or_widened_grey_is_read_as_8_bit_grey)
{
    const int width = 320, height = 60, padding = 64;
    const bytes planar = smooth_picture(width, height);
    const auto pixels = static_cast<std::size_t>(width * height);
    // Its rows of `repeat` bytes a sample, the first plane's or each plane's, then `zeros`.
    const auto rows_of = [&](bool grey, int repeat, int zeros) {
        bytes file;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c)
                for (std::size_t k = 0; k < static_cast<std::size_t>(repeat); ++k)
                    file.push_back(planar[(grey ? 0 : k) * pixels + static_cast<std::size_t>(r * width + c)]);
            file.insert(file.end(), static_cast<std::size_t>(zeros), 0);
        }
        return file;
    };
    const auto three_times = [](const bytes& one) {
        bytes three;
        for (int k = 0; k < 3; ++k)
            three.insert(three.end(), one.begin(), one.end());
        return three;
    };
    const sample_format* grey = find_sample_format("gray");
    const std::vector<bytes> padded_grey{rows_of(true, 3, padding)}, padded_colour{rows_of(false, 3, padding)};
    const std::vector<bytes> grey_picture{smooth_picture(3 * width + padding, height)};
    const std::vector<bytes> frames_of_rgb24{three_times(rows_of(true, 3, 0))}, frames_of_gray16{three_times(rows_of(true, 2, 0))};
    // 16-bit grey not widened: a low byte that changes far more than the high one.
    bytes gray16 = rows_of(true, 2, 0);
    for (std::size_t i = 0; i < gray16.size(); i += 2)
        gray16[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const std::vector<bytes> frames_of_deep_gray16{three_times(gray16)};
    const int wide = 3 * width;
    const bytes wide_picture = smooth_picture(wide, height);
    const std::vector<bytes> grey_planes{three_times(bytes(wide_picture.begin(), wide_picture.begin() + wide * height))};
    const std::uint64_t padded_width = 3 * width + padding;
    const struct {
        const char* title;
        const std::vector<bytes>& files;
        size_candidate as_grey;
        bool grouped;
    } cases[] = {
        {"a colour picture without colour", padded_grey, {.width = padded_width, .height = height, .kind = layout::cpi, .format = grey}, true},
        {"a colour picture", padded_colour, {.width = padded_width, .height = height, .kind = layout::cpi, .format = grey}, false},
        {"a grey picture", grey_picture, {.width = padded_width, .height = height, .kind = layout::cpi, .format = grey}, false},
        {"three pictures without colour as planes", frames_of_rgb24, {.width = 3 * width, .height = height, .kind = layout::rgb, .coloured = 0}, true},
        {"three pictures of widened 16-bit grey as planes", frames_of_gray16, {.width = 2 * width, .height = height, .kind = layout::rgb, .coloured = 0}, true},
        {"three pictures of 16-bit grey as planes", frames_of_deep_gray16, {.width = 2 * width, .height = height, .kind = layout::rgb, .coloured = 0}, true},
        {"a grey picture as planes", grey_planes, {.width = wide, .height = height, .kind = layout::rgb, .coloured = 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        bool grouped = !c.grouped;
        std::uint64_t bytes_read = 0;
        EXPECT_FALSE(samples_in_groups(c.as_grey, reader_of(c.files), grouped, bytes_read));
        EXPECT_EQ(grouped, c.grouped);
    }
}

// Bricks of 32 x 16 under a gradient across the wall, grey, planar: most rows copy the
// row above, and a width 32 pixels narrower lines the bricks up too, the gradient's
// jumps aside, and copies none. The picture at its width is as smooth but for its copies.
TEST(rows_copied_rival, keeps_a_wall_of_bricks_from_a_width_that_wraps_its_rows)
{
    const int width = 800, height = 600;
    std::vector<bytes> files{bytes{}};
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const bool mortar = r % 16 == 0 || (c + (r / 16 % 2) * 16) % 32 == 0;
                files[0].push_back(static_cast<unsigned char>(mortar ? 30 : 60 + c * 180 / (width - 1)));
            }
    const layout planar[] = {layout::rgb};
    const size_guess guess = guess_size(files[0].size(), planar, reader_of(files));
    ASSERT_FALSE(guess.failed);
    ASSERT_FALSE(guess.candidates.empty());
    const size_candidate& first = guess.candidates.front();
    EXPECT_TRUE(guess.verdict != guess_verdict::clear || first.width == width)
        << "clearly " << first.width << "x" << first.height;
}

// Grey stripes slanting up to the right, after a header of 16 bytes: read a pixel
// narrower, from 240 bytes on, each row's pixel above is its true upper right neighbour,
// as alike as along the stripes, and only the seam where the true rows wrap tells it.
TEST(wraps_rows_of, tells_the_reading_a_pixel_narrower_by_its_slanting_seam)
{
    const int width = 320, height = 240, header = 16;
    std::vector<bytes> files{bytes(header, 0)};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            files[0].push_back(static_cast<unsigned char>(128 + 100 * std::sin(0.3 * (c + r))));
    const sample_format* grey = find_sample_format("gray");
    const size_candidate truth{.width = width, .height = height, .kind = layout::cpi, .format = grey, .offset = header};
    const size_candidate narrower{.width = width - 1, .height = height, .kind = layout::cpi, .format = grey,
                                  .offset = header + height};
    ASSERT_EQ(narrower.offset + line_pitch(narrower) * height, files[0].size());
    bool wraps = false;
    std::uint64_t bytes_read = 0;
    EXPECT_FALSE(wraps_rows_of(narrower, truth, reader_of(files), wraps, bytes_read));
    EXPECT_TRUE(wraps) << "the narrower reading's rows hold the seams of the true ones";
    EXPECT_FALSE(wraps_rows_of(truth, narrower, reader_of(files), wraps, bytes_read));
    EXPECT_FALSE(wraps) << "the true rows hold no seam";
}

// Lines of text, as the guess sees them: bands of a smooth picture between white gaps,
// each band and gap 6 rows, at places no period repeats, white at the top and bottom, so
// that where two such pictures meet both rows are white and the seam shows nothing; as
// rgb24.
bytes lines_of_text(int width, int height, unsigned seed = 1)
{
    const bytes planar = smooth_picture(width, height, seed);
    const auto pixels = static_cast<std::size_t>(width * height);
    const auto white = [&](int r) { return r < 6 || r >= height - 6 || (static_cast<unsigned>(r / 6) * 2654435761u) % 7 < 3; };
    bytes file;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                file.push_back(white(r) ? 255 : planar[k * pixels + static_cast<std::size_t>(r * width + c)]);
    return file;
}

// Two pictures, the second the first scrolled by `scroll` rows, the rows scrolled out at
// the top coming back at the bottom: a tall picture that may be two. Two unrelated pages
// that meet in their margins may be two as much as one. A smooth picture as tall is one.
TEST(look_for_frames, sees_two_pictures_the_second_scrolled_far_or_meeting_in_margins)
{
    const int width = 320, height = 234, row = 3 * width;
    const bytes picture = lines_of_text(width, height);
    for (const int scroll : {1, 96, 150, 200}) {
        SCOPED_TRACE("scrolled by " + std::to_string(scroll));
        std::vector<bytes> files{picture};
        bytes& file = files[0];
        for (int r = 0; r < height; ++r) {
            const auto from = picture.begin() + (r + scroll) % height * row;
            file.insert(file.end(), from, from + row);
        }
        const frames_seen seen = look_for_frames({.width = width, .height = 2 * height, .kind = layout::cpi}, reader_of(files));
        EXPECT_FALSE(seen.failed);
        EXPECT_EQ(seen.frames, 2u);
        EXPECT_TRUE(seen.scrolled);
    }
    // Two pages of text, unrelated, whose white margins meet: nothing shows they are two.
    std::vector<bytes> pages{lines_of_text(width, height)};
    const bytes other = lines_of_text(width, height, 2);
    pages[0].insert(pages[0].end(), other.begin(), other.end());
    const frames_seen in_margins = look_for_frames({.width = width, .height = 2 * height, .kind = layout::cpi}, reader_of(pages));
    EXPECT_EQ(in_margins.frames, 1u);
    EXPECT_TRUE(in_margins.in_margins);
    EXPECT_FALSE(in_margins.scrolled);
    const bytes planar = smooth_picture(width, 2 * height);
    std::vector<bytes> files{bytes{}};
    bytes& one = files[0];
    for (std::size_t i = 0; i < planar.size() / 3; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            one.push_back(planar[k * planar.size() / 3 + i]);
    const frames_seen smooth = look_for_frames({.width = width, .height = 2 * height, .kind = layout::cpi}, reader_of(files));
    EXPECT_EQ(smooth.frames, 1u);
    EXPECT_FALSE(smooth.in_margins);
}

}  // namespace
}  // namespace rgbconv::test
