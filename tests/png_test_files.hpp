#pragma once
// PNG files made and read by the tests' own coder over zlib, independently of the code
// under test: a planar picture encoded as the PNG format defines it, in any colour type
// and depth, filtered and interlaced as asked, and a file of grey or colour, alpha or
// none, 8 or 16 bits, decoded back as it stores its samples.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace rgbconv::test {

struct png_making {
    int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bit_depth = 8;
    bool interlaced = false;
    int filter = 0;                 // the filter of every scanline, 0 to 4
    std::size_t idat_bytes = 1000;  // the deflated bytes are cut into IDAT chunks of this many
    bool ancillary = false;         // a tEXt and a gAMA chunk before the pixels
    // 16-bit samples of v * 256 and a low byte of their own, not v * 257, so that a
    // narrowing or a byte order that slips shows.
    bool low_bytes = false;
    // Of grey and RGB: a tRNS chunk that names the first pixel's grey or colour, which
    // is then transparent wherever it is.
    bool trns = false;
};

// A 16-bit sample of the 8-bit value v, as png_file stores it.
unsigned png_wide_sample(unsigned v, const png_making& how);

// A PNG file of the planar picture: grey types take its red plane (and must be made
// where it is grey), palettes index its distinct colours and give each an alpha of 128
// (tRNS), 16-bit samples are png_wide_sample(v), alpha is 255 - v of the red sample.
bytes png_file(const bytes& planar, int width, int height, const png_making& how = {});

// A non-interlaced PNG file of colour type 0, 2, 4 or 6 at 8 or 16 bits, with any
// filters and no chunk but IHDR, IDAT and IEND: its samples as it stores them, pixel by
// pixel, or the reason it is not one.
struct png_decoded {
    std::size_t width = 0, height = 0;
    int colour_type = 0, bit_depth = 0;
    std::vector<std::uint16_t> samples;
};
std::optional<png_decoded> decode_png(const bytes& file, std::string& reason);

// The planar picture of an 8-bit RGB, non-interlaced PNG file with any filters, or
// the reason it is not one.
std::optional<bytes> planar_of_png(const bytes& file, std::string& reason);

// A chunk as the format lays it out: length, type, data and CRC.
bytes png_chunk(const std::string& type, const bytes& data);

}  // namespace rgbconv::test
