#pragma once
// Every size of an image, worked out once from its width and height.

#include <cstdint>
#include <optional>

namespace rgbconv {

struct image_geometry {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t plane_bytes = 0;      // P = width * height, one sample of each pixel
    std::uint64_t image_bytes = 0;      // 3 * P
    std::uint64_t bmp_stride = 0;       // 3 * width rounded up to a multiple of 4
    std::uint64_t bmp_pixel_bytes = 0;  // bmp_stride * height
    std::uint64_t bmp_file_bytes = 0;   // the 54-byte header and the pixel array
};

// The geometry of a width x height image, or nothing when either is negative or a size
// does not fit 64 bits. No other code multiplies a width by a height.
std::optional<image_geometry> make_geometry(std::int64_t width, std::int64_t height);

}  // namespace rgbconv
