#pragma once
// BMP files as a whole, for a caller that needs their size before a conversion.

#include <cstdint>
#include <string>

#include "failure.hpp"

namespace rgbconv {

// The width and height in the headers of the BMP file `name`, when it is one that
// convert_image reads; otherwise a reading failure with the reason.
failure read_bmp_size(const std::string& name, std::int64_t& width, std::int64_t& height);

}  // namespace rgbconv
