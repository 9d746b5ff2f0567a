/*
 * Sizes a 24-bit file with overflow checks, and turns a placement of rows, such as
 * written_bmp_rows builds from that stride, and a band into the extent of file bytes to read or
 * write.
 */
#include "formats/codecs/bmp_rows.hpp"

#include <algorithm>

namespace rgbconv {

std::optional<bmp_sizes> bmp_sizes_of(const image_geometry& g)
{
    bmp_sizes sizes;
    std::uint64_t row_bytes = 0;
    if (__builtin_mul_overflow(g.width, rgb24.pixel_bytes(), &row_bytes) ||
        __builtin_add_overflow(row_bytes, bmp_most_padding, &sizes.stride))
        return std::nullopt;
    // Adding 3 and then rounding down rounds up: width 5 gives 15, then 18, then a stride of 16.
    sizes.stride = sizes.stride / bmp_row_alignment * bmp_row_alignment;
    if (__builtin_mul_overflow(sizes.stride, g.height, &sizes.pixel_bytes) ||
        __builtin_add_overflow(sizes.pixel_bytes, bmp_header_bytes, &sizes.file_bytes))
        return std::nullopt;
    return sizes;
}

bmp_rows written_bmp_rows(const image_geometry& g)
{
    return {bmp_header_bytes, bmp_sizes_of(g).value_or(bmp_sizes{}).stride, true};
}

bmp_extent bmp_band_extent(const image_geometry& g, const bmp_rows& rows, const band& b, bool padded,
                           unsigned bits_per_pixel)
{
    if (b.columns == g.width) {
        // Needs b.rows of at least 1. With height 10, bottom-up, rows 2 to 4 lie at file rows 7 to
        // 5: the extent starts at file row 5 and top_row is 2 strides in.
        const std::uint64_t top = bmp_file_row(g, rows, b.row);
        const std::uint64_t bottom = bmp_file_row(g, rows, b.row + b.rows - 1);
        const std::uint64_t first = std::min(top, bottom);
        const auto stride = static_cast<std::ptrdiff_t>(rows.stride);
        return {rows.offset + first * rows.stride, b.rows * rows.stride, (top - first) * rows.stride,
                rows.bottom_up ? -stride : stride};
    }
    if (bits_per_pixel != 24) {
        // Rounded outwards to whole bytes: at 4 bits, columns 3 and 4 take bits 12 to 19, so bytes
        // 1 and 2.
        const std::uint64_t first_byte = b.column * bits_per_pixel / 8;
        const std::uint64_t end_byte = ((b.column + b.columns) * bits_per_pixel + 7) / 8;
        const auto size = static_cast<std::size_t>(end_byte - first_byte);
        return {rows.offset + bmp_file_row(g, rows, b.row) * rows.stride + first_byte, size, 0,
                static_cast<std::ptrdiff_t>(size)};
    }
    const bool ends_row = b.column + b.columns == g.width;
    const std::uint64_t row_bytes = rgb24.pixel_bytes() * g.width;
    const std::size_t size = rgb24.pixel_bytes() * b.columns + (padded && ends_row ? rows.stride - row_bytes : 0);
    // Channel 2, blue, is the first byte of a pixel.
    return {bmp_index(g, rows, b.row, b.column, 2), size, 0, static_cast<std::ptrdiff_t>(size)};
}

}  // namespace rgbconv
