/*
 * Turns a width and height into an image geometry or a sentence saying why they are refused,
 * checking that the geometry can be made before holding its bytes against the limit.
 */
#include "image_size.hpp"

namespace rgbconv {

result<image_geometry, std::string> accept_size(std::int64_t width, std::int64_t height,
                                                const conversion_limits& limits)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    const std::optional<image_geometry> geometry = make_geometry(width, height);
    if (!geometry)
        return width < 0 || height < 0 ? size + ": a width or height cannot be negative"
                                       : size + " is too large: its size does not fit 64 bits";
    // The limit itself is accepted. Under the default, 20000 x 40000 holds 2400000000 bytes and is
    // refused.
    if (geometry->image_bytes > limits.max_image_bytes)
        return size + " is too large: it holds " + std::to_string(geometry->image_bytes) + " bytes, at most " +
               std::to_string(limits.max_image_bytes) + " are converted";
    return *geometry;
}

}  // namespace rgbconv
