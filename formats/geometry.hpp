#pragma once
// Every size of an image, worked out once from its width and height, and where each of
// its samples lies in each layout.
//
// An image is width x height pixels of three 8-bit samples. With P = width * height,
// channel k (0 red, 1 green, 2 blue), row r counted from the top and column c from
// the left, the sample of channel k of pixel (r, c) lies at:
//
//   layout                 file            byte of sample k of pixel (r, c)
//   planar image           .rgb            k*P + r*width + c
//   plane files            .r .g .b        r*width + c, in the file of channel k
//   pixel interleave       .cpi            (r*width + c)*3 + k
//   line interleave        .cli            (3*r + k)*width + c
//   24-bit BMP             .bmp            54 + (height-1-r)*stride + c*3 + (2-k)
//
// None of the raw layouts has a header; the typed size is the only size. A BMP file
// is written as a 54-byte header and rows stored bottom-up, each pixel blue, green,
// red, each row padded with zero bytes to stride = (3*width + 3) / 4 * 4; it is read
// as its header describes it (a larger header, top-down rows).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rgbconv {

struct image_geometry {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t plane_bytes = 0;      // P = width * height, one sample of each pixel
    std::uint64_t image_bytes = 0;      // 3 * P
    std::uint64_t bmp_stride = 0;       // 3 * width rounded up to a multiple of 4
    std::uint64_t bmp_pixel_bytes = 0;  // bmp_stride * height
    std::uint64_t bmp_file_bytes = 0;   // the 54-byte header and the pixel array
};

// The geometry of a width x height image, or nothing when either is negative or a size
// does not fit 64 bits. No other code multiplies a width by a height.
std::optional<image_geometry> make_geometry(std::int64_t width, std::int64_t height);

// A rectangle of the picture moved at a time: `rows` whole rows from `row`, or, when a
// single row is too wide for the band, `columns` pixels of row `row` from `column`. Its
// counts are of memory, which holds it; its place is in the picture, which may not fit.
struct band {
    std::uint64_t row = 0;
    std::size_t rows = 0;
    std::uint64_t column = 0;
    std::size_t columns = 0;

    std::size_t pixels() const { return rows * columns; }
};

// Planar image (.rgb): plane k starts at k*P; within it, row r at r*width.
inline std::uint64_t planar_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return k * g.plane_bytes + r * g.width + c;
}

// Plane files (.r .g .b): one plane each, row r at r*width.
inline std::uint64_t plane_file_index(const image_geometry& g, std::uint64_t r, std::uint64_t c)
{
    return r * g.width + c;
}

// Pixel interleave (.cpi): one pixel after another, each as red, green, blue.
inline std::uint64_t cpi_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return (r * g.width + c) * 3 + k;
}

// Line interleave (.cli): each row as its red line, its green line, its blue line.
inline std::uint64_t cli_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return (3 * r + k) * g.width + c;
}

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

// The rows rgbconv writes.
inline bmp_rows written_bmp_rows(const image_geometry& g)
{
    return {bmp_header_bytes, g.bmp_stride, true};
}

// The row of the file that holds row r of the picture.
inline std::uint64_t bmp_file_row(const image_geometry& g, const bmp_rows& rows, std::uint64_t r)
{
    return rows.bottom_up ? g.height - 1 - r : r;
}

// BMP pixel array: each pixel as blue, green, red.
inline std::uint64_t bmp_index(const image_geometry& g, const bmp_rows& rows, std::uint64_t r, std::uint64_t c,
                               std::uint64_t k)
{
    return rows.offset + bmp_file_row(g, rows, r) * rows.stride + 3 * c + (2 - k);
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
