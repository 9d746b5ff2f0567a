#include "formats/codecs/kernels.hpp"

#include <cstring>

#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

// The x86-64 baseline (SSE2) has no byte shuffle, so the compiler leaves a stride-3
// loop scalar there; a clone for AVX2 and one for SSSE3, chosen when the program
// loads, let it vectorise on the processors that have them.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define RGBCONV_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define RGBCONV_VECTOR_CLONES
#endif

// Three lines of samples to one line of triplets, and back. The loops index each line
// contiguously through its own pointer, so the compiler can vectorise them.
RGBCONV_VECTOR_CLONES
void interleave_line(const unsigned char* __restrict first, const unsigned char* __restrict second,
                     const unsigned char* __restrict third, unsigned char* __restrict triplets,
                     std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        triplets[rgb24.channels() * i + 0] = first[i];
        triplets[rgb24.channels() * i + 1] = second[i];
        triplets[rgb24.channels() * i + 2] = third[i];
    }
}

RGBCONV_VECTOR_CLONES
void deinterleave_line(const unsigned char* __restrict triplets, unsigned char* __restrict first,
                       unsigned char* __restrict second, unsigned char* __restrict third,
                       std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = triplets[rgb24.channels() * i + 0];
        second[i] = triplets[rgb24.channels() * i + 1];
        third[i] = triplets[rgb24.channels() * i + 2];
    }
}

// Row i of plane k of a planar band of `columns` pixels a row.
unsigned char* planar_row(const planar_band& planar, std::size_t columns, std::size_t i, std::size_t k)
{
    return planar.plane[k] + i * columns;
}

}  // namespace

void pack_cpi(const planar_band& planar, unsigned char* cpi, std::size_t pixels)
{
    interleave_line(planar.plane[0], planar.plane[1], planar.plane[2], cpi, pixels);
}

void unpack_cpi(const unsigned char* cpi, const planar_band& planar, std::size_t pixels)
{
    deinterleave_line(cpi, planar.plane[0], planar.plane[1], planar.plane[2], pixels);
}

// Each line of the line-interleaved file is one row of one plane.
void pack_cli(const planar_band& planar, unsigned char* cli, std::size_t rows, std::size_t columns)
{
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < rgb24.channels(); ++k)
            std::memcpy(cli + (rgb24.channels() * i + k) * columns, planar_row(planar, columns, i, k), columns);
}

void unpack_cli(const unsigned char* cli, const planar_band& planar, std::size_t rows, std::size_t columns)
{
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < rgb24.channels(); ++k)
            std::memcpy(planar_row(planar, columns, i, k), cli + (rgb24.channels() * i + k) * columns, columns);
}

// A BMP line is a line of blue-green-red triplets, so red and blue swap their places.
// Both kernels walk their source forward, as it lies in memory: the prefetcher keeps
// ahead of reads that way, while writes can go to any line.
void pack_bmp(const planar_band& planar, unsigned char* top_row, std::ptrdiff_t step, std::size_t rows,
              std::size_t columns)
{
    const std::size_t line_bytes = rgb24.pixel_bytes() * columns;
    const std::size_t padding = static_cast<std::size_t>(step < 0 ? -step : step) - line_bytes;
    for (std::size_t i = 0; i < rows; ++i) {
        unsigned char* line = top_row + static_cast<std::ptrdiff_t>(i) * step;
        interleave_line(planar_row(planar, columns, i, 2), planar_row(planar, columns, i, 1),
                        planar_row(planar, columns, i, 0), line, columns);
        std::memset(line + line_bytes, 0, padding);
    }
}

void unpack_bmp(const unsigned char* top_row, std::ptrdiff_t step, const planar_band& planar, std::size_t rows,
                std::size_t columns)
{
    for (std::size_t line = 0; line < rows; ++line) {
        const std::size_t i = step < 0 ? rows - 1 - line : line;  // the lines in memory order
        deinterleave_line(top_row + static_cast<std::ptrdiff_t>(i) * step, planar_row(planar, columns, i, 2),
                          planar_row(planar, columns, i, 1), planar_row(planar, columns, i, 0), columns);
    }
}

}  // namespace rgbconv
