#pragma once
// PNG files made and read by the tests' own coder over zlib, independently of the code
// under test: a planar picture encoded as the PNG format defines it, in any colour type
// and depth, filtered and interlaced as asked, and an 8-bit RGB file decoded back.

#include <cstdint>
#include <optional>
#include <string>

#include "test_support.hpp"

namespace rgbconv::test {

struct png_making {
    int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    int filter = 0;                 // the filter of every scanline, 0 to 4
    std::size_t idat_bytes = 1000;  // the deflated bytes are cut into IDAT chunks of this many
    bool ancillary = false;         // a tEXt and a gAMA chunk before the pixels
};

// A PNG file of the planar picture: grey types take its red plane (and must be made
// where it is grey), palettes index its distinct colours, 16-bit samples are v * 257,
// alpha is 255 - v of the red sample.
bytes png_file(const bytes& planar, int width, int height, const png_making& how = {});

// The planar picture of an 8-bit RGB, non-interlaced PNG file with any filters, or
// the reason it is not one.
std::optional<bytes> planar_of_png(const bytes& file, std::string& reason);

// A chunk as the format lays it out: length, type, data and CRC.
bytes png_chunk(const std::string& type, const bytes& data);

}  // namespace rgbconv::test
