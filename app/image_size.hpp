#pragma once
// The sizes of image that rgbconv converts, from the menu or the command line alike.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "formats/engine/conversion.hpp"

namespace rgbconv {

struct conversion_limits {
    // Largest image (3 * width * height) that a conversion accepts.
    std::uint64_t max_image_bytes = std::numeric_limits<std::int32_t>::max();
    // The planar samples a conversion moves at a time.
    std::size_t band_bytes = default_band_bytes;
};

// The geometry of a width x height image within the limits, or the reason it is
// refused: "2 x -2: a width or height cannot be negative", "65536 x 65536 is too
// large: it holds 12884901888 bytes, at most 2147483647 are converted".
result<image_geometry, std::string> accept_size(std::int64_t width, std::int64_t height, const conversion_limits& limits);

}  // namespace rgbconv
