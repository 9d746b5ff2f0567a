#pragma once
// The start of a PNG file, in memory: the 8-byte signature, then the IHDR chunk (its
// length 13, its type, the width and height as 32-bit big-endian numbers, the bit
// depth, colour type, compression, filter and interlace methods, and its CRC). Read
// without the PNG library, for the size a file's header gives.

#include <cstdint>
#include <span>

#include "formats/result.hpp"

namespace rgbconv {

inline constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature and the whole IHDR chunk.
inline constexpr std::size_t png_header_bytes = 8 + 4 + 4 + 13 + 4;

struct png_picture {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The size in the first bytes of a file (up to png_header_bytes), or the reason they
// do not begin a PNG file, a failure that names no file.
result<png_picture> parse_png_header(std::span<const unsigned char> first_bytes);

}  // namespace rgbconv
