#pragma once
// What the pixels of a PNG file are to rgbconv, in both directions, without libspng.
//
//   colour type  pixels                 bit depths      held by a band as
//        0       grey                   1, 2, 4, 8, 16  grey, 8 or 16 bits
//        2       red, green, blue       8, 16           colour, 8 or 16 bits
//        3       palette index          1, 2, 4, 8      colour, 8 bits
//        4       grey, alpha            8, 16           grey and alpha
//        6       red, green, blue, alpha 8, 16          colour and alpha
//
// A tRNS chunk gives a file of type 0, 2 or 3 alpha. Grey of 1, 2 or 4 bits is 8-bit
// grey, scaled as libspng scales it. Samples are big-endian in the file.

#include <cstdint>

#include "formats/pixel.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

namespace png_colour_type {
inline constexpr int grey = 0, colour = 2, palette = 3, grey_alpha = 4, colour_alpha = 6;
}

// What a band needs to hold all of a file's pixels.
pixel_format png_pixels_held(int colour_type, int bit_depth, bool has_trns);

// How pixels of `format` lie one after another in a row, in the given byte order: grey
// or red, green, blue, then alpha where there is alpha.
sample_format png_samples(const pixel_format& format, bool big_endian);

// The colour type that holds pixels of `format` as they are.
int png_colour_type_of(const pixel_format& format);

}  // namespace rgbconv
