#include "image_size.hpp"

namespace rgbconv {

std::optional<image_geometry> accept_size(std::int64_t width, std::int64_t height, const conversion_limits& limits,
                                          std::string& reason)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    const std::optional<image_geometry> geometry = make_geometry(width, height);
    if (!geometry) {
        reason = width < 0 || height < 0 ? size + ": a width or height cannot be negative"
                                         : size + " is too large: its size does not fit 64 bits";
        return std::nullopt;
    }
    if (geometry->image_bytes > limits.max_image_bytes) {
        reason = size + " is too large: it holds " + std::to_string(geometry->image_bytes) + " bytes, at most " +
                 std::to_string(limits.max_image_bytes) + " are converted";
        return std::nullopt;
    }
    return geometry;
}

}  // namespace rgbconv
