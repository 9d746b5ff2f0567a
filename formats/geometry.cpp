#include "formats/geometry.hpp"

#include <algorithm>

namespace rgbconv {

std::optional<image_geometry> make_geometry(std::int64_t width, std::int64_t height)
{
    if (width < 0 || height < 0)
        return std::nullopt;
    image_geometry g;
    g.width = static_cast<std::uint64_t>(width);
    g.height = static_cast<std::uint64_t>(height);
    std::uint64_t row_bytes = 0;
    if (__builtin_mul_overflow(g.width, g.height, &g.plane_bytes) ||
        __builtin_mul_overflow(g.plane_bytes, 3, &g.image_bytes) ||
        __builtin_mul_overflow(g.width, 3, &row_bytes) ||
        __builtin_add_overflow(row_bytes, bmp_most_padding, &g.bmp_stride))
        return std::nullopt;
    g.bmp_stride = g.bmp_stride / bmp_row_alignment * bmp_row_alignment;
    if (__builtin_mul_overflow(g.bmp_stride, g.height, &g.bmp_pixel_bytes) ||
        __builtin_add_overflow(g.bmp_pixel_bytes, bmp_header_bytes, &g.bmp_file_bytes))
        return std::nullopt;
    return g;
}

bmp_extent bmp_band_extent(const image_geometry& g, const bmp_rows& rows, const band& b, bool padded,
                           unsigned bits_per_pixel)
{
    if (b.columns == g.width) {
        const std::uint64_t top = bmp_file_row(g, rows, b.row);
        const std::uint64_t bottom = bmp_file_row(g, rows, b.row + b.rows - 1);
        const std::uint64_t first = std::min(top, bottom);
        const auto stride = static_cast<std::ptrdiff_t>(rows.stride);
        return {rows.offset + first * rows.stride, b.rows * rows.stride, (top - first) * rows.stride,
                rows.bottom_up ? -stride : stride};
    }
    if (bits_per_pixel != 24) {
        const std::uint64_t first_byte = b.column * bits_per_pixel / 8;
        const std::uint64_t end_byte = ((b.column + b.columns) * bits_per_pixel + 7) / 8;
        const auto size = static_cast<std::size_t>(end_byte - first_byte);
        return {rows.offset + bmp_file_row(g, rows, b.row) * rows.stride + first_byte, size, 0,
                static_cast<std::ptrdiff_t>(size)};
    }
    const bool ends_row = b.column + b.columns == g.width;
    const std::size_t size = 3 * b.columns + (padded && ends_row ? rows.stride - 3 * g.width : 0);
    return {bmp_index(g, rows, b.row, b.column, 2), size, 0, static_cast<std::ptrdiff_t>(size)};
}

}  // namespace rgbconv
