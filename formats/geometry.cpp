#include "formats/geometry.hpp"

namespace rgbconv {

std::optional<image_geometry> make_geometry(std::int64_t width, std::int64_t height)
{
    if (width < 0 || height < 0)
        return std::nullopt;
    image_geometry g;
    g.width = static_cast<std::uint64_t>(width);
    g.height = static_cast<std::uint64_t>(height);
    if (__builtin_mul_overflow(g.width, rgb24.pixel_bytes(), &g.row_bytes) ||
        __builtin_mul_overflow(g.width, g.height, &g.plane_bytes) ||
        __builtin_mul_overflow(g.plane_bytes, rgb24.pixel_bytes(), &g.image_bytes))
        return std::nullopt;
    return g;
}

}  // namespace rgbconv
