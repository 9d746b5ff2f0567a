#include "geometry.hpp"

#include "layouts.hpp"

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
        __builtin_add_overflow(row_bytes, 3, &g.bmp_stride))
        return std::nullopt;
    g.bmp_stride = g.bmp_stride / 4 * 4;  // rows of a BMP file are padded to 4 bytes
    if (__builtin_mul_overflow(g.bmp_stride, g.height, &g.bmp_pixel_bytes) ||
        __builtin_add_overflow(g.bmp_pixel_bytes, bmp_header_bytes, &g.bmp_file_bytes))
        return std::nullopt;
    return g;
}

}  // namespace rgbconv
