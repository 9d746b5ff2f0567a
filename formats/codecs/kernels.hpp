#pragma once
// The kernels that convert the rows of a band between the planar band and the bytes
// of an interleaved layout in memory (geometry.hpp says where each sample lies). They
// know nothing of files or of where the band lies in the picture, so every kernel can
// be tested and measured without a disk.

#include <cstddef>
#include <cstdint>

#include "formats/band.hpp"

namespace rgbconv {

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
