#pragma once
// The kernels that move samples between a band's planes and the bytes of a raw file of
// any sample format (sample_formats.hpp), converting as they go: 8 to 16 bits as
// v * 257, 16 to 8 as round(v / 257), either byte order, colour into grey as its BT.601
// luma round(0.299 R + 0.587 G + 0.114 B) (halves up), grey into colour as r = g = b, no
// alpha as opaque. Like the kernels of rgb24, they know nothing of files.

#include <cstddef>

#include "formats/band.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

// The stored sample of a file that channel k of a band of its pixels is read from. A
// band of a file's pixels holds only what the file stores (sample_format::holds), so
// there is always one.
std::size_t stored_place(const sample_format& file, const pixel_format& band, std::size_t k);

// Channel k of `count` pixels of the band from `first` on, from the file's stored
// samples of it at `from`, each `step` bytes after the one before.
void unpack_channel(const unsigned char* from, std::size_t step, const sample_format& file,
                    const planar_band& band, std::size_t k, std::size_t first, std::size_t count);

// Stored sample s of `count` pixels of the file at `to`, each `step` bytes after the one
// before, from pixels `first` on of the band: its channel, its luma, or the largest
// value where the band has nothing for it (alpha, padding).
void pack_stored(const planar_band& band, std::size_t first, std::size_t count, const sample_format& file,
                 std::size_t s, unsigned char* to, std::size_t step);

// The band's plane that holds stored sample s of the file byte for byte, where one does;
// else null.
const unsigned char* samples_as_stored(const planar_band& band, const sample_format& file, std::size_t s);

// `count` pixels stored back to back from `bytes`, as a pixel-interleaved file stores
// them, into or out of the band's pixels from `first` on. Packed formats included.
void unpack_pixels(const unsigned char* bytes, const sample_format& file, const planar_band& band,
                   std::size_t first, std::size_t count);
void pack_pixels(const planar_band& band, std::size_t first, std::size_t count, const sample_format& file,
                 unsigned char* bytes);

// Whether a band plane can be read from or written to a file line as it is: the line's
// samples are the band's, byte for byte.
bool stored_as_band(const sample_format& file, const pixel_format& band);

}  // namespace rgbconv
