#pragma once
// Every size of an image, worked out once from its width and height, and where each of
// its samples lies in each raw layout.
//
// An image is width x height pixels of three 8-bit samples (rgb24, pixel.hpp). With
// P = width * height,
// channel k (0 red, 1 green, 2 blue), row r counted from the top and column c from
// the left, the sample of channel k of pixel (r, c) lies at:
//
//   layout                 file            byte of sample k of pixel (r, c)
//   planar image           .rgb            k*P + r*width + c
//   plane files            .r .g .b        r*width + c, in the file of channel k
//   pixel interleave       .cpi            (r*width + c)*3 + k
//   line interleave        .cli            (3*r + k)*width + c
//   24-bit BMP             .bmp            54 + (height-1-r)*stride + c*3 + (2-k)
//   binary PPM             .ppm            header + (r*width + c)*3 + k
//
// None of the raw layouts has a header; the typed size is the only size. The files
// with a header keep their sizes and formulas beside their codecs (codecs/bmp_rows.hpp,
// codecs/ppm_header.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/pixel.hpp"

namespace rgbconv {

struct image_geometry {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t plane_bytes = 0;  // P = width * height, one sample of each pixel
    std::uint64_t row_bytes = 0;    // width * rgb24.pixel_bytes(), a row of the picture
    std::uint64_t image_bytes = 0;  // P * rgb24.pixel_bytes(), the planar image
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
    return (r * g.width + c) * rgb24.channels + k;
}

// Line interleave (.cli): each row as its red line, its green line, its blue line.
inline std::uint64_t cli_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return (rgb24.channels * r + k) * g.width + c;
}

}  // namespace rgbconv
