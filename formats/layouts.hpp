#pragma once
// Sizes of the layouts and the kernels that convert between the planar image and the
// interleaved layouts in memory; the table of layouts is in image_files.hpp. Files are
// not touched here, so every kernel can be tested and measured without a disk.
//
// Sizes are std::size_t; a negative width or height has no size (image_bytes gives
// -1). The dialogue keeps 3*P within a signed 32-bit count, so none of these sums can
// overflow a 64-bit size.

#include <cstddef>
#include <cstdint>

namespace rgbconv {

// 3*P, or -1 when width or height is negative.
std::int64_t image_bytes(int width, int height);

// Planar image: plane k starts at k*P; within it, row r at r*width.
inline std::size_t planar_index(std::size_t width, std::size_t height, std::size_t r,
                                std::size_t c, std::size_t k)
{
    return k * width * height + r * width + c;
}

// Pixel interleave: one pixel after another, each as red, green, blue.
inline std::size_t cpi_index(std::size_t width, std::size_t r, std::size_t c, std::size_t k)
{
    return (r * width + c) * 3 + k;
}

// Line interleave: each row as its red line, its green line, its blue line.
inline std::size_t cli_index(std::size_t width, std::size_t r, std::size_t c, std::size_t k)
{
    return (3 * r + k) * width + c;
}

// BMP pixel array: file row i holds picture row height-1-i (rows are stored bottom-up),
// each pixel as blue, green, red, each row zero-padded to a multiple of 4 bytes.
inline constexpr std::size_t bmp_header_bytes = 54;

inline std::size_t bmp_stride(std::size_t width)
{
    return (3 * width + 3) / 4 * 4;
}

inline std::size_t bmp_pixel_index(std::size_t stride, std::size_t height, std::size_t r,
                                   std::size_t c, std::size_t k)
{
    return (height - 1 - r) * stride + c * 3 + (2 - k);
}

// The kernels: `planar` is 3*P bytes; `cpi` and `cli` are 3*P bytes; `bmp_pixels` is
// the pixel array, `stride` bytes per row (3*width for the unpadded rows of old files).
void pack_cpi(const unsigned char* planar, unsigned char* cpi, std::size_t width, std::size_t height);
void unpack_cpi(const unsigned char* cpi, unsigned char* planar, std::size_t width, std::size_t height);

void pack_cli(const unsigned char* planar, unsigned char* cli, std::size_t width, std::size_t height);
void unpack_cli(const unsigned char* cli, unsigned char* planar, std::size_t width, std::size_t height);

void pack_bmp(const unsigned char* planar, unsigned char* bmp_pixels, std::size_t width,
              std::size_t height, std::size_t stride);
void unpack_bmp(const unsigned char* bmp_pixels, unsigned char* planar, std::size_t width,
                std::size_t height, std::size_t stride);

}  // namespace rgbconv
