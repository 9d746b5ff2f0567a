#pragma once
// The kernels that convert the rows of a band between the planar band and the bytes
// of an interleaved layout in memory (geometry.hpp says where each sample lies). They
// know nothing of files or of where the band lies in the picture, so every kernel can
// be tested and measured without a disk.

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/pixel.hpp"

namespace rgbconv {

// The planar band, the hub of every conversion, is the band's part of the planar image:
// a plane for each channel of its pixel format (red, green, blue), each plane row by
// row from the left. The planes have places of their own, so that each can sit where a
// file's extent reads fastest (see band_memory).
struct planar_band {
    std::array<unsigned char*, most_channels> plane{};
};

// The planar band of `pixels` rgb24 pixels in one buffer, the planes one after another.
inline planar_band contiguous_planes(unsigned char* planar, std::size_t pixels)
{
    planar_band band;
    for (std::size_t k = 0; k < rgb24.channels; ++k)
        band.plane[k] = planar + k * pixels;
    return band;
}

// A sample of 0 to `most` widened (or narrowed) to 0 to 255, as round(v * 255 / most).
inline unsigned char widened(std::uint64_t v, std::uint64_t most)
{
    return static_cast<unsigned char>((v * 255 * 2 + most) / (2 * most));
}

// .cpi: a band of whole rows, or a segment of one row, is a run of `pixels` triplets.
void pack_cpi(const planar_band& planar, unsigned char* cpi, std::size_t pixels);
void unpack_cpi(const unsigned char* cpi, const planar_band& planar, std::size_t pixels);

// .cli: `rows` rows, each as three lines of `columns` samples, red, green, blue.
void pack_cli(const planar_band& planar, unsigned char* cli, std::size_t rows, std::size_t columns);
void unpack_cli(const unsigned char* cli, const planar_band& planar, std::size_t rows, std::size_t columns);

// BMP: `rows` lines of `columns` blue-green-red triplets, the band's top row at
// `top_row` and each next one `step` bytes on (a step back where rows are stored
// bottom-up). Packing writes zeros past each line's triplets up to |step| bytes.
void pack_bmp(const planar_band& planar, unsigned char* top_row, std::ptrdiff_t step, std::size_t rows,
              std::size_t columns);
void unpack_bmp(const unsigned char* top_row, std::ptrdiff_t step, const planar_band& planar, std::size_t rows,
                std::size_t columns);

}  // namespace rgbconv
