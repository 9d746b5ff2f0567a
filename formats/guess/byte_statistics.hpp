#pragma once
// What the bytes of a few blocks of a raw file show of their sample format, beyond a
// constant byte and the high bytes of 16-bit samples (format_guess.hpp): one channel
// of 8-bit grey, or 16-bit words of packed 5-, 6- and 5-bit fields.
//
// A byte's change to the next one, and to the one two on, summed by its place among
// every 12, shows a pixel of 2, 3 or 4 bytes: the samples of a pixel differ from each
// other unlike a pixel from the next, and a word's high byte changes less than its low
// one, so the sums differ with a period of the pixel's bytes. Grey bytes show no period
// of 3 and at most a weak one of 2 or 4 (of a picture scaled up or dithered), and change
// least to their neighbour, or, sharp as text, show no period at all. Packed words
// show a period of 2 only, in the change to the byte two on, and their
// fields, decoded, change by little from a pixel to the next in the right byte order;
// in the wrong one they mix bits of both bytes.

#include <span>

#include "formats/sample_formats.hpp"

namespace rgbconv {

// Blocks of a file's bytes, each from a place in the file that is a multiple of 24, so
// that a byte's place in its block is its place in the file's pixels of 2, 3, 4, 6 or 8.
using byte_blocks = std::span<const std::span<const unsigned char>>;

// Whether the blocks look like 8-bit grey: no period of 3, a weak one of 2 or 4 at
// most, and each byte more like its neighbour than like the byte 3 or 4 on, or no
// period at all.
bool looks_grey(byte_blocks blocks);

// Whether how often the bytes change shows no pixel of 2, 3 or 4 bytes, as in grey bytes:
// then rgb24 read from them may be a grey picture in pixels of three of its samples.
// A grey rgb24 picture's bytes change only from a pixel to the next, rgba's alpha never,
// the high byte of 16-bit samples seldom.
bool changes_show_no_pixel(byte_blocks blocks);

// The packed format whose fields the words of the blocks show, of red in the high bits
// (rgb565le, rgb555be, ...: the blue-first order looks the same); none where the bytes
// show no period of 2, one of 3 or 4, or no packed format's fields stand out as smooth.
const sample_format* packed_format_shown(byte_blocks blocks);

}  // namespace rgbconv
