/*
 * Works out an image's sizes and a raw file's layout in 64 bits, giving nothing where a size
 * overflows. The image's geometry comes first and the raw ones are built from it. packed_geometry
 * multiplies unchecked, so it needs a geometry that make_geometry accepted.
 */
#include "formats/geometry.hpp"

namespace rgbconv {

std::optional<image_geometry> make_geometry(std::int64_t width, std::int64_t height)
{
    if (width < 0 || height < 0)
        return std::nullopt;
    image_geometry g;
    g.width = static_cast<std::uint64_t>(width);
    g.height = static_cast<std::uint64_t>(height);
    // A zero width or height passes and gives zero sizes; 2^32 by 2^32 fails at the plane, whose
    // 2^64 bytes do not fit.
    if (__builtin_mul_overflow(g.width, rgb24.pixel_bytes(), &g.row_bytes) ||
        __builtin_mul_overflow(g.width, g.height, &g.plane_bytes) ||
        __builtin_mul_overflow(g.plane_bytes, rgb24.pixel_bytes(), &g.image_bytes))
        return std::nullopt;
    return g;
}

std::optional<raw_geometry> make_raw_geometry(const image_geometry& g, raw_lines lines, const raw_file_model& model)
{
    raw_geometry raw;
    raw.width = g.width;
    raw.height = g.height;
    raw.lines = lines;
    std::uint64_t line_count = 0, pictures_before = 0;
    if (__builtin_mul_overflow(g.width, lines.pixel_bytes, &raw.line_bytes))
        return std::nullopt;
    raw.stride = model.stride.value_or(raw.line_bytes);
    // A shorter stride would make lines overlap. For 4 x 2 pixels of 3 bytes, one line a row,
    // stride 16, offset 10 and frame 1, a picture takes 32 bytes, starts at 42 and needs a file of
    // 74.
    if (raw.stride < raw.line_bytes || __builtin_mul_overflow(g.height, lines.per_row, &line_count) ||
        __builtin_mul_overflow(line_count, raw.stride, &raw.picture_bytes) ||
        __builtin_mul_overflow(model.frame.value_or(0), raw.picture_bytes, &pictures_before) ||
        __builtin_add_overflow(model.offset, pictures_before, &raw.start) ||
        __builtin_add_overflow(raw.start, raw.picture_bytes, &raw.needed))
        return std::nullopt;
    return raw;
}

raw_geometry packed_geometry(const image_geometry& g, raw_lines lines)
{
    // At most the planar image's bytes, 3 * P, for every raw layout: within 64 bits.
    const std::uint64_t line_bytes = g.width * lines.pixel_bytes;
    const std::uint64_t picture_bytes = g.height * lines.per_row * line_bytes;
    return {.width = g.width,
            .height = g.height,
            .lines = lines,
            .line_bytes = line_bytes,
            .stride = line_bytes,
            .picture_bytes = picture_bytes,
            .start = 0,
            .needed = picture_bytes};
}

}  // namespace rgbconv
