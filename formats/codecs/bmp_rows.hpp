#pragma once
// Where the rows of a BMP file lie, and a band's part of them.
//
// A BMP file is written as a 54-byte header and rows stored bottom-up (the first row in
// the file is the picture's bottom one), each pixel blue, green, red, each row padded
// with zero bytes to a multiple of 4; it is read as its header describes it (a larger
// header, top-down rows, other pixel sizes).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/geometry.hpp"

namespace rgbconv {

// A BMP file as rgbconv writes it: a 14-byte file header, a 40-byte information
// header, then the pixel array, each row padded to a multiple of 4 bytes so that
// every row starts 4-byte aligned, as the format requires.
inline constexpr std::uint64_t bmp_file_header_bytes = 14;
inline constexpr std::uint64_t bmp_info_header_bytes = 40;
inline constexpr std::uint64_t bmp_header_bytes = bmp_file_header_bytes + bmp_info_header_bytes;
inline constexpr std::uint64_t bmp_row_alignment = 4;
inline constexpr std::uint64_t bmp_most_padding = bmp_row_alignment - 1;
inline constexpr std::uint64_t bmp_most_pixel_bytes = 4;  // of the 32-bit files it reads
static_assert(bmp_header_bytes == 54);

// Where the rows of a BMP file lie. Rows are stored bottom-up, the first row in the
// file being the bottom one, unless the header's negative height says top-down.
struct bmp_rows {
    std::uint64_t offset = bmp_header_bytes;  // of the pixel array in the file
    std::uint64_t stride = 0;                 // bytes from one row to the next
    bool bottom_up = true;
};

// The sizes of the BMP file rgbconv writes of an image: its rows of 3 * width bytes
// padded to stride = (3*width + 3) / 4 * 4, and the header and pixel array; nothing
// where a size does not fit 64 bits.
struct bmp_sizes {
    std::uint64_t stride = 0;
    std::uint64_t pixel_bytes = 0;  // stride * height
    std::uint64_t file_bytes = 0;   // the 54-byte header and the pixel array
};
std::optional<bmp_sizes> bmp_sizes_of(const image_geometry& g);

// The rows rgbconv writes.
bmp_rows written_bmp_rows(const image_geometry& g);

// The row of the file that holds row r of the picture.
inline std::uint64_t bmp_file_row(const image_geometry& g, const bmp_rows& rows, std::uint64_t r)
{
    return rows.bottom_up ? g.height - 1 - r : r;
}

// BMP pixel array: each pixel as blue, green, red.
inline std::uint64_t bmp_index(const image_geometry& g, const bmp_rows& rows, std::uint64_t r, std::uint64_t c,
                               std::uint64_t k)
{
    return rows.offset + bmp_file_row(g, rows, r) * rows.stride + rgb24.channels() * c + (rgb24.channels() - 1 - k);
}

// A band's extent of a BMP file: all its rows when they are whole (they lie together,
// in the file's order), or its part of one row. Within the extent, the band's top row
// starts at `top_row` and each next row `step` bytes on: a step back for rows stored
// bottom-up. The bytes of a row past its pixels, up to |step|, are its padding.
struct bmp_extent {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    std::size_t top_row = 0;
    std::ptrdiff_t step = 0;
};

// `padded` includes the padding that ends a row in a segment that ends it, as a
// writer writes it; a reader reads the pixels alone. A segment of a row of pixels
// narrower than a byte begins with the byte that holds its first pixel.
bmp_extent bmp_band_extent(const image_geometry& g, const bmp_rows& rows, const band& b, bool padded,
                           unsigned bits_per_pixel = 24);

}  // namespace rgbconv
