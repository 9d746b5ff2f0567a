#pragma once
// BMP files built field by field: the two headers, the colour masks, the palette and the
// pixel data, each as a test sets it, whether or not a reader would take it.

#include <cstdint>
#include <functional>
#include <vector>

#include "test_support.hpp"

namespace rgbconv::test {

struct bgr {
    unsigned char blue, green, red;
};

struct bmp_fields {
    const char* signature = "BM";
    std::uint32_t info_size = 40;  // 12: the OS/2 core header, whose sizes are 16 bits
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> masks = {};  // after a 40-byte header, inside a larger one
    std::vector<bgr> palette = {};
    std::uint32_t gap = 0;           // bytes between the palette and the pixel data
    std::uint32_t pixel_offset = 0;  // 0: right after the gap
};

// Everything before the pixel data; the file size field counts pixel_bytes from the
// pixel offset on.
bytes bmp_headers(const bmp_fields& f, std::uint64_t pixel_bytes);

// The headers followed by the pixel data.
bytes bmp_file(const bmp_fields& f, const bytes& pixel_data);

// Rows of pixels of `bits` bits, each row padded to a multiple of 4 bytes, bottom-up
// or, for a negative height, top-down; value(r, c) for row r counted from the top.
// Pixels of under 8 bits fill a byte from its high bits; wider ones are stored least
// significant byte first.
bytes bmp_rows(unsigned bits, std::int32_t width, std::int32_t height,
               const std::function<std::uint32_t(int r, int c)>& value);

// The rows of 24-bit pixels, blue, green, red, of a planar width x |height| picture.
bytes bmp_24_bit_rows(const bytes& planar, std::int32_t width, std::int32_t height);

// Writes the `size` low bytes of value at `at`, least significant first, as BMP headers
// hold their fields; bytes that would fall past the end are left out.
void put_little_endian(bytes& to, std::size_t at, std::uint64_t value, int size);

}  // namespace rgbconv::test
