// BMP files of every uncompressed kind, built field by field: palettes of 1, 2, 4 and 8
// bits, 16 and 32 bits with and without masks, the OS/2 headers, top-down rows; each
// read against pixels worked out here from its palette or masks, in bands of every
// shape; and those refused, with their reasons.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.hpp"
#include "formats/engine/conversion.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

constexpr int width = 5, height = 3;  // odd, so that sub-byte pixels start inside a byte

struct bmp_format {
    const char* title;
    unsigned bits;
    std::uint32_t info_size = 40;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::vector<bgr> palette = {};
    std::vector<std::uint32_t> masks = {};  // written after a 40-byte header, inside a larger one
    bool top_down = false;
    // Run-length encoded: the pixel data as written, and the indexes it gives, top row first.
    std::vector<unsigned char> rle = {};
    std::vector<std::vector<unsigned>> rle_indexes = {};
    const char* reason = "";  // empty: read right
};

// The value of pixel (r, c): an index within the palette, or a number within the bits.
std::uint32_t value_of(const bmp_format& f, int r, int c)
{
    const auto i = static_cast<std::uint32_t>(r * width + c);
    if (f.bits <= 8)
        return i % static_cast<std::uint32_t>(f.palette.size());
    return (i * 2654435761u) >> (32 - f.bits);  // spread over all bits
}

bytes built(const bmp_format& f)
{
    const bmp_fields fields{.info_size = f.info_size, .width = width, .height = f.top_down ? -height : height,
                            .bits = static_cast<std::uint16_t>(f.bits), .compression = f.compression,
                            .colours_used = f.colours_used, .masks = f.masks, .palette = f.palette};
    if (!f.rle.empty())
        return bmp_file(fields, f.rle);
    return bmp_file(fields, bmp_rows(f.bits, width, fields.height, [&](int r, int c) { return value_of(f, r, c); }));
}

// A channel of a mask, widened to 8 bits as round(v * 255 / (2^n - 1)).
unsigned char channel(std::uint32_t value, std::uint32_t mask)
{
    int shift = 0, bits = 0;
    while (!(mask >> shift & 1))
        ++shift;
    while (mask >> (shift + bits) & 1)
        ++bits;
    const double v = (value & mask) >> shift;
    return static_cast<unsigned char>(v * 255 / ((1u << bits) - 1) + 0.5);
}

bytes expected_planar(const bmp_format& f)
{
    std::vector<std::uint32_t> masks = f.masks;
    if (masks.empty())
        masks = f.bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                             : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
    bytes planar(3 * width * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::uint32_t v = f.rle.empty() ? value_of(f, r, c)
                                                  : f.rle_indexes[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const std::size_t at = static_cast<std::size_t>(r * width + c), plane = width * height;
            if (f.bits <= 8) {
                planar[at] = f.palette[v].red, planar[plane + at] = f.palette[v].green, planar[2 * plane + at] = f.palette[v].blue;
            } else {
                for (std::size_t k = 0; k < 3; ++k)
                    planar[k * plane + at] = channel(v, masks[k]);
            }
        }
    return planar;
}

const std::vector<bgr> two = {{0, 0, 0}, {255, 255, 255}};
const std::vector<bgr> four = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {200, 150, 100}};
const std::vector<bgr> seven = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {250, 0, 5}};

const bmp_format formats[] = {
    {.title = "1_bit", .bits = 1, .palette = two},
    {.title = "2_bits", .bits = 2, .palette = four},
    {.title = "4_bits_of_7_colours_used", .bits = 4, .colours_used = 7, .palette = seven},
    {.title = "8_bits", .bits = 8, .palette = seven},
    {.title = "8_bits_top_down", .bits = 8, .palette = four, .top_down = true},
    {.title = "8_bits_os2_core_header", .bits = 8, .info_size = 12, .palette = four},
    {.title = "4_bits_os2_2_header_of_64_bytes", .bits = 4, .info_size = 64, .palette = seven},
    {.title = "16_bits_555", .bits = 16},
    {.title = "16_bits_565_masks", .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}},
    {.title = "16_bits_444_masks_in_a_108_byte_header", .bits = 16, .info_size = 108, .compression = 3,
     .masks = {0x0F00, 0x00F0, 0x000F}},
    {.title = "32_bits", .bits = 32},
    {.title = "32_bits_10_bit_masks", .bits = 32, .compression = 3, .masks = {0x3FF00000, 0x000FFC00, 0x000003FF}},
    {.title = "32_bits_alpha_masks", .bits = 32, .compression = 6, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {.title = "32_bits_top_down", .bits = 32, .info_size = 124, .top_down = true},
    {.title = "masks_that_overlap", .bits = 16, .compression = 3, .masks = {0xF800, 0x0FE0, 0x001F},
     .reason = "colour masks that overlap (0xF800, 0xFE0, 0x1F)"},
    {.title = "an_empty_mask", .bits = 32, .compression = 3, .masks = {0xFF0000, 0, 0xFF}, .reason = "a colour mask of 0"},
    {.title = "a_mask_with_gaps", .bits = 16, .compression = 3, .masks = {0xF801, 0x07E0, 0x001E},
     .reason = "a colour mask with gaps (0xF801)"},
    // Rows bottom-up: runs of an index repeated, runs of indexes one by one (padded to
    // an even count of bytes), the end of a row, the end of the picture.
    {.title = "rle8_runs", .bits = 8, .compression = 1, .palette = seven,
     .rle = {0, 5, 5, 6, 5, 6, 5, 0, 0, 0,  // 5 6 5 6 5
             2, 0, 3, 4, 0, 0,              // 0 0 4 4 4
             3, 1, 1, 2, 1, 3, 0, 0, 0, 1}, // 1 1 1 2 3
     .rle_indexes = {{1, 1, 1, 2, 3}, {0, 0, 4, 4, 4}, {5, 6, 5, 6, 5}}},
    // A row ended early, a move right and up over a whole row, the picture ended early:
    // the pixels left out are index 0.
    {.title = "rle8_left_out_pixels", .bits = 8, .compression = 1, .palette = four,
     .rle = {2, 3, 0, 0, 0, 2, 1, 1, 1, 2, 0, 1},
     .rle_indexes = {{0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {3, 3, 0, 0, 0}}},
    {.title = "rle4_runs", .bits = 4, .compression = 2, .palette = seven,
     .rle = {5, 0x12, 0, 0,              // 1 2 1 2 1
             0, 5, 0x34, 0x56, 0x60, 0,  // 3 4 5 6 6, three bytes and one to pad
             0, 0,                       // nothing: all 0
             0, 1},
     .rle_indexes = {{0, 0, 0, 0, 0}, {3, 4, 5, 6, 6}, {1, 2, 1, 2, 1}}},
    // Pixels past a row's end, as some writers encode its padding, are dropped.
    {.title = "rle8_run_past_the_row", .bits = 8, .compression = 1, .palette = four, .rle = {6, 1, 0, 0, 0, 7, 1, 2, 1, 3, 1, 2, 3, 0, 0, 1},
     .rle_indexes = {{0, 0, 0, 0, 0}, {1, 2, 1, 3, 1}, {1, 1, 1, 1, 1}}},
    {.title = "rle8_rows_without_their_end", .bits = 8, .compression = 1, .palette = four, .rle = {5, 1, 5, 2, 0, 1},
     .rle_indexes = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}}},
    {.title = "rle8_cut_short", .bits = 8, .compression = 1, .palette = four, .rle = {5, 1, 0, 0, 3},
     .reason = "the run-length encoded pixels end at byte 75, before row 1, column 0"},
    {.title = "rle8_move_out_of_the_picture", .bits = 8, .compression = 1, .palette = four, .rle = {0, 2, 0, 3},
     .reason = "a move of 0 right and 3 up at row 2, column 0 leaves the picture"},
    {.title = "rle8_index_past_the_palette", .bits = 8, .compression = 1, .palette = four, .rle = {5, 9, 0, 1},
     .reason = "a palette index of 9 in row 2, past the palette's 4 colours"},
    {.title = "rle8_top_down", .bits = 8, .compression = 1, .palette = four, .top_down = true, .rle = {0, 1},
     .reason = "rows top-down (a negative height) in a run-length encoded file, which has none"},
    {.title = "rle8_of_4_bits", .bits = 4, .compression = 1, .palette = four, .rle = {0, 1},
     .reason = "4 bits per pixel with BI_RLE8, which only 8 bits have"},
};

void PrintTo(const bmp_format& f, std::ostream* os)
{
    *os << f.title;
}

class bmp_formats : public in_scratch_directory, public ::testing::WithParamInterface<bmp_format> {};

TEST_P(bmp_formats, are_read_pixel_for_pixel_or_refused_with_the_reason)
{
    const bmp_format& f = GetParam();
    write_bytes("in.bmp", built(f));
    // Whole bands, a row at a time, and segments of a row, some starting inside a byte.
    for (const std::size_t band_bytes : {std::size_t{3}, std::size_t{6}, std::size_t{15}, default_band_bytes}) {
        SCOPED_TRACE("band of " + std::to_string(band_bytes) + " bytes");
        std::vector<std::string> warnings;
        const failure failed = convert_image({layout::bmp, "in"}, {layout::rgb, "out"},
                                             *make_geometry(width, height), warnings, band_bytes);
        if (std::string(f.reason).empty()) {
            ASSERT_FALSE(failed) << failed.reason;
            EXPECT_EQ(read_bytes("out.rgb"), expected_planar(f));
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(failed.reason, f.reason);
            EXPECT_FALSE(read_bytes("out.rgb"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(formats, bmp_formats, ::testing::ValuesIn(formats),
                         [](const auto& info) { return std::string(info.param.title); });

using bmp_palette = in_scratch_directory;

TEST_F(bmp_palette, an_index_past_the_palette_is_refused_with_its_row)
{
    const bmp_format f{.title = "index past", .bits = 4, .colours_used = 3, .palette = {four[0], four[1], four[2]}};
    bytes file = built(f);
    file[file.size() - 4] = 0x50;  // the first pixel of the top row: index 5
    write_bytes("in.bmp", file);
    std::vector<std::string> warnings;
    const failure failed =
        convert_image({layout::bmp, "in"}, {layout::rgb, "out"}, *make_geometry(width, height), warnings);
    EXPECT_EQ(failed.reason, "a palette index of 5 in row 0, past the palette's 3 colours");
    EXPECT_FALSE(read_bytes("out.rgb"));
}

}  // namespace
}  // namespace rgbconv::test
