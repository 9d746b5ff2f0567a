#pragma once
// The headers of a BMP file, in memory: made from a geometry, and parsed from a
// file's first bytes into the picture they describe or the reason it is not one that
// rgbconv reads. Nothing here touches a file.
//
// The header rgbconv writes; it reads the others that BMP files have (parse_bmp_header).
//
//   byte  size  field (little-endian)        as rgbconv writes it
//      0     2  signature                     "BM"
//      2     4  file size                     54 + stride * height
//     10     4  offset of the pixel array     54
//     14     4  size of the information header  40 (larger ones begin alike)
//     18     4  width                         width
//     22     4  height, signed                height: positive, rows bottom-up
//     26     2  colour planes                 1
//     28     2  bits per pixel                24
//     30     4  compression                   0, none
//     34    20  pixel array size, resolution, palette colours: 0

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "formats/codecs/bmp_rows.hpp"
#include "formats/result.hpp"

namespace rgbconv {

using bmp_header = std::array<unsigned char, bmp_header_bytes>;

// The header of the BMP file of `g`, whose sizes fit its 32-bit fields (3 * P is at
// most 2^31 - 1 in every conversion).
bmp_header encode_bmp_header(const image_geometry& g);

// How a BMP file stores a pixel: 24 bits as blue, green, red; 1, 2, 4 or 8 bits as an
// index into a palette; 16 or 32 bits as a little-endian number that masks pick the
// channels from.
struct bmp_colour {
    unsigned char red = 0, green = 0, blue = 0;
};

struct bmp_mask {
    std::uint32_t mask = 0;
    unsigned shift = 0;  // of its lowest bit
    unsigned bits = 0;   // how many
};

struct bmp_pixels {
    unsigned bits = 24;
    bool run_length_encoded = false;  // BI_RLE8 of 8 bits, BI_RLE4 of 4
    std::size_t palette_size = 0;
    std::array<bmp_colour, 256> palette{};
    bmp_mask masks[rgb24.channels()];  // red, green, blue
    // Of 16 and 32 bits with masks: alpha where the header gives an alpha mask of its
    // own bits, else none (mask 0). A 32-bit file without masks has no alpha: its
    // fourth byte is mostly padding, zero or anything.
    bmp_mask alpha;
};

// What a BMP file's headers say of its picture.
struct bmp_picture {
    std::int64_t width = 0;
    std::int64_t height = 0;  // of the picture, whichever way its rows go
    bmp_rows rows;            // its stride is known once the size is
    std::uint32_t info_size = 0;
    bmp_pixels pixels;
};

// The most bytes of a file that its headers, masks and palette are looked for in.
inline constexpr std::size_t bmp_header_most_bytes = 2048;

// Parses the first bytes of a file of `file_size` bytes (up to bmp_header_most_bytes of
// them; fewer when the file is shorter): a picture of uncompressed or run-length encoded
// rows, with the 12-byte OS/2 header, the 16- to 64-byte OS/2 2 header or a Windows
// header of 40 bytes or more, or the reason it is not one ("not a BMP file: it does not
// begin with BM", ...), a failure that names no file.
result<bmp_picture> parse_bmp_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size);

// The rows of a parsed picture of geometry `g`, in a file of `file_size` bytes: rows of
// its pixels padded to 4 bytes, except in the 24-bit files of earlier versions of
// rgbconv, which wrote them unpadded.
bmp_rows bmp_rows_of(const bmp_picture& picture, const image_geometry& g, std::uint64_t file_size);

}  // namespace rgbconv
