#pragma once
// The header of a binary netpbm pixmap (P6), in memory: "P6", the width, the height
// and the largest sample value, as decimal numbers separated by white space, where a
// '#' starts a comment that runs to the end of its line; one white-space byte, then
// the pixels, row by row from the top, each pixel red, green, blue, one byte a sample
// when the largest value is below 256. rgbconv writes "P6\nWIDTH HEIGHT\n255\n".

#include <cstdint>
#include <span>
#include <string>

#include "formats/geometry.hpp"
#include "formats/result.hpp"

namespace rgbconv {

// The most bytes of a file that its header is looked for in; a header longer than
// this (comments of kilobytes) is refused.
inline constexpr std::size_t ppm_header_most_bytes = 4096;

// The header of the PPM file of `g`.
std::string encode_ppm_header(const image_geometry& g);

struct ppm_picture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned maxval = 255;         // the largest sample value, 1 to 255
    std::uint64_t pixel_offset = 0;  // where the pixels start in the file
};

// Parses the first bytes of a file of `file_size` bytes (up to ppm_header_most_bytes):
// the picture, or the reason it is not one, a failure that names no file.
result<ppm_picture> parse_ppm_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size);

}  // namespace rgbconv
