#pragma once
// The header of a binary netpbm file, in memory: a greymap (P5), a pixmap (P6) or an
// arbitrary map (P7, PAM).
//
// P5 and P6: the magic number, the width, the height and the largest sample value, as
// decimal numbers separated by white space, where a '#' starts a comment that runs to
// the end of its line; one white-space byte, then the pixels. rgbconv writes
// "P6\nWIDTH HEIGHT\nMAXVAL\n" (P5 alike).
//
// P7: "P7" alone on its line, then lines of a field's name and its value, WIDTH,
// HEIGHT, DEPTH (the samples of a pixel), MAXVAL, each once, TUPLTYPE (what the samples
// are: GRAYSCALE, GRAYSCALE_ALPHA, RGB, RGB_ALPHA; several TUPLTYPE lines are one, their
// values joined by a blank), blank lines and lines that begin with '#' between them, up to
// the line ENDHDR; the pixels follow its newline. rgbconv writes
// "P7\nWIDTH w\nHEIGHT h\nDEPTH d\nMAXVAL m\nTUPLTYPE t\nENDHDR\n", as netpbm does.
//
// The pixels lie row by row from the top, each pixel its samples in turn (grey or red,
// green, blue, then alpha), one byte a sample where the largest value is below 256,
// else two, the high byte first.

#include <cstdint>
#include <span>
#include <string>

#include "formats/geometry.hpp"
#include "formats/pixel.hpp"
#include "formats/result.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

// The most bytes of a file that its header is looked for in; a header longer than
// this (comments of kilobytes) is refused.
inline constexpr std::size_t netpbm_header_most_bytes = 4096;

// The netpbm files rgbconv writes: P5, P6 and P7.
enum class netpbm_kind { pgm, ppm, pam };

// What a file of `kind` written from a band of `band` holds: a PGM file its grey, a
// PPM file its colour, a PAM file all of it; maxval 255, or 65535 for two-byte samples.
pixel_format netpbm_pixels(netpbm_kind kind, const pixel_format& band);

// The header of a file of `kind` of `g`, holding `pixels` (as netpbm_pixels gives).
std::string encode_netpbm_header(netpbm_kind kind, const image_geometry& g, const pixel_format& pixels);

// How the samples of a file's pixels lie: in the pixel format's order, two-byte ones
// big-endian.
sample_format netpbm_samples(const pixel_format& pixels);

struct netpbm_picture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned maxval = 255;           // the largest sample value, 1 to 65535
    pixel_format pixels = rgb24;     // grey or colour, alpha, and the bytes of a sample
    std::uint64_t pixel_offset = 0;  // where the pixels start in the file
};

// Parses the first bytes of a file of `file_size` bytes (up to netpbm_header_most_bytes):
// the picture, or the reason it is not one, a failure that names no file.
result<netpbm_picture> parse_netpbm_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size);

// The same of a file known to begin with "P7".
result<netpbm_picture> parse_pam_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size);

}  // namespace rgbconv
