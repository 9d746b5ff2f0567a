#pragma once
// Where each sample lies in each layout (the table is in image_files.hpp), and the
// kernels that convert one band of the picture between the planar band and the bytes
// of an interleaved layout in memory. Files are not touched here, so every kernel can
// be tested and measured without a disk.

#include <cstddef>
#include <cstdint>

#include "geometry.hpp"

namespace rgbconv {

// A rectangle of the picture moved at a time: `rows` whole rows from `row`, or, when a
// single row is too wide for the band, `columns` pixels of row `row` from `column`.
struct band {
    std::uint64_t row = 0;
    std::uint64_t rows = 0;
    std::uint64_t column = 0;
    std::uint64_t columns = 0;

    std::uint64_t pixels() const { return rows * columns; }
};

// The planar band, the hub of every conversion, is the band's part of the planar image:
// its red, its green and its blue samples, each plane row by row from the left. The
// three planes have places of their own, so that each can sit where a file's extent
// reads fastest (see band_memory).
struct planar_band {
    unsigned char* plane[3];
};

// The planar band of `pixels` pixels in one buffer, the planes one after another.
inline planar_band contiguous_planes(unsigned char* planar, std::uint64_t pixels)
{
    return {{planar, planar + pixels, planar + 2 * pixels}};
}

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

// BMP pixel array: each pixel as blue, green, red, each row padded with zeros to
// bmp_stride. Rows are stored bottom-up, the first row in the file being the bottom
// one, unless the header's negative height says top-down.
inline constexpr std::uint64_t bmp_header_bytes = 54;

struct bmp_rows {
    std::uint64_t offset = bmp_header_bytes;  // of the pixel array in the file
    std::uint64_t stride = 0;                 // bytes from one row to the next
    bool bottom_up = true;
};

inline std::uint64_t bmp_file_row(const image_geometry& g, const bmp_rows& rows, std::uint64_t r)
{
    return rows.bottom_up ? g.height - 1 - r : r;
}

inline std::uint64_t bmp_index(const image_geometry& g, const bmp_rows& rows, std::uint64_t r, std::uint64_t c,
                               std::uint64_t k)
{
    return rows.offset + bmp_file_row(g, rows, r) * rows.stride + 3 * c + (2 - k);
}

// The kernels, over the planar band of `b` and the bytes of the same band in the other
// layout, laid out as in its file: for .cpi the band's pixels; for .cli its rows, each
// as three lines of b.columns; for BMP its lines of b.columns triplets in the file's
// order, `stride` bytes apart, the bytes past each line's triplets up to `stride` zero.
void pack_cpi(const planar_band& planar, unsigned char* cpi, const band& b);
void unpack_cpi(const unsigned char* cpi, const planar_band& planar, const band& b);

void pack_cli(const planar_band& planar, unsigned char* cli, const band& b);
void unpack_cli(const unsigned char* cli, const planar_band& planar, const band& b);

void pack_bmp(const planar_band& planar, unsigned char* bmp_lines, const band& b, std::size_t stride,
              bool bottom_up);
void unpack_bmp(const unsigned char* bmp_lines, const planar_band& planar, const band& b, std::size_t stride,
                bool bottom_up);

}  // namespace rgbconv
