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
// Those are the places in files of rgbconv's own, rgb24. A raw file of another sample
// format (sample_formats.hpp) stores n samples of b bytes for each pixel: .rgb and .cli
// have a plane or a line for each stored sample s (n*P and n*r + s in place of 3*P
// and 3*r + k), the plane files b bytes a sample, .cpi pixels of n*b bytes; every
// "width" and "c" above is then in samples of b bytes.
//
// None of the raw layouts has a header; the typed size is the only size, and the file
// is packed unless --offset, --stride or --frame say otherwise (raw_file_model). The files
// with a header keep their sizes and formulas beside their codecs (codecs/bmp_rows.hpp,
// codecs/netpbm_header.hpp).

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

// Where a raw file's picture lies in it, as --offset, --stride and --frame say: after
// `offset` bytes of a header, each line (a row of a plane, of a plane file, of the
// pixel interleave, or a channel's line of a line-interleaved row) `stride` bytes after
// the one before, the padding between ignored; picture `frame` of several of one size
// back to back. Unset: packed lines, one picture.
struct raw_file_model {
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> stride;
    std::optional<std::uint64_t> frame;

    bool packed() const { return offset == 0 && !stride && !frame; }
    bool operator==(const raw_file_model&) const = default;
};

// How a raw layout's picture is cut into lines: the bytes each pixel takes in a line,
// the lines of each row of the picture (.rgb: one in each plane; .cli: one for each
// stored sample), and the bytes of a sample.
struct raw_lines {
    std::uint64_t pixel_bytes;
    std::uint64_t per_row;
    std::uint64_t sample_bytes = 1;
};
inline constexpr raw_lines planar_lines{1, rgb24.channels()};
inline constexpr raw_lines plane_file_lines{1, 1};
inline constexpr raw_lines cpi_lines{rgb24.pixel_bytes(), 1};
inline constexpr raw_lines cli_lines{1, rgb24.channels()};

// Every size of a raw file of a model: the bytes of a line as rgbconv writes it, the
// stride between lines, a picture's bytes (its lines, each a stride), where the picture
// read begins and the length its file must hold.
struct raw_geometry {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    raw_lines lines = {0, 0};
    std::uint64_t line_bytes = 0;     // width * lines.pixel_bytes
    std::uint64_t stride = 0;         // the model's, or line_bytes
    std::uint64_t picture_bytes = 0;  // height * lines.per_row * stride
    std::uint64_t start = 0;          // offset + frame * picture_bytes
    std::uint64_t needed = 0;         // start + picture_bytes

    bool padded() const { return stride != line_bytes; }
};

// The raw geometry of image `g` in a layout cut into `lines`, as `model` places it; or
// nothing where the stride is smaller than a line or a size does not fit 64 bits.
std::optional<raw_geometry> make_raw_geometry(const image_geometry& g, raw_lines lines, const raw_file_model& model);
// The same of a packed file of rgb24 lines, which always fits: its lines are within the
// geometry's bytes.
raw_geometry packed_geometry(const image_geometry& g, raw_lines lines);

// In each raw layout, s is a stored sample of the pixel (of rgb24: 0 red, 1 green,
// 2 blue), and a line is `stride` bytes after the one before.

// Planar image (.rgb): plane s starts s*height lines in; within it, row r r lines in.
// Packed rgb24, a line is width bytes, and this is s*P + r*width + c.
inline std::uint64_t planar_index(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t s)
{
    return g.start + (s * g.height + r) * g.stride + c * g.lines.pixel_bytes;
}

// Plane files (.r .g .b): one plane each, row r r lines in; packed rgb24, r*width + c.
inline std::uint64_t plane_file_index(const raw_geometry& g, std::uint64_t r, std::uint64_t c)
{
    return g.start + r * g.stride + c * g.lines.pixel_bytes;
}

// Pixel interleave (.cpi): row r r lines in, each pixel its samples in turn; packed
// rgb24, (r*width + c)*3 + s.
inline std::uint64_t cpi_index(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t s)
{
    return g.start + r * g.stride + c * g.lines.pixel_bytes + s * g.lines.sample_bytes;
}

// Line interleave (.cli): each row as a line of each stored sample in turn (of rgb24
// its red, green and blue lines); packed rgb24, (3*r + s)*width + c.
inline std::uint64_t cli_index(const raw_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t s)
{
    return g.start + (g.lines.per_row * r + s) * g.stride + c * g.lines.pixel_bytes;
}

// The same places in the files as rgbconv writes them, packed.
inline std::uint64_t planar_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return planar_index(packed_geometry(g, planar_lines), r, c, k);
}
inline std::uint64_t plane_file_index(const image_geometry& g, std::uint64_t r, std::uint64_t c)
{
    return plane_file_index(packed_geometry(g, plane_file_lines), r, c);
}
inline std::uint64_t cpi_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return cpi_index(packed_geometry(g, cpi_lines), r, c, k);
}
inline std::uint64_t cli_index(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::uint64_t k)
{
    return cli_index(packed_geometry(g, cli_lines), r, c, k);
}

}  // namespace rgbconv
