#include "layouts.hpp"

#include <cstring>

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
        triplets[3 * i + 0] = first[i];
        triplets[3 * i + 1] = second[i];
        triplets[3 * i + 2] = third[i];
    }
}

RGBCONV_VECTOR_CLONES
void deinterleave_line(const unsigned char* __restrict triplets, unsigned char* __restrict first,
                       unsigned char* __restrict second, unsigned char* __restrict third,
                       std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = triplets[3 * i + 0];
        second[i] = triplets[3 * i + 1];
        third[i] = triplets[3 * i + 2];
    }
}

// Sample k of band row i, column 0, in the planar band.
unsigned char* planar_row(const planar_band& planar, const band& b, std::size_t i, std::size_t k)
{
    return planar.plane[k] + i * static_cast<std::size_t>(b.columns);
}

}  // namespace

// A band of whole rows, or a segment of one row, is a run of consecutive pixels of the
// pixel-interleaved file: one line of triplets.
void pack_cpi(const planar_band& planar, unsigned char* cpi, const band& b)
{
    interleave_line(planar.plane[0], planar.plane[1], planar.plane[2], cpi, static_cast<std::size_t>(b.pixels()));
}

void unpack_cpi(const unsigned char* cpi, const planar_band& planar, const band& b)
{
    deinterleave_line(cpi, planar.plane[0], planar.plane[1], planar.plane[2], static_cast<std::size_t>(b.pixels()));
}

// Each line of the line-interleaved file is one row of one plane.
void pack_cli(const planar_band& planar, unsigned char* cli, const band& b)
{
    const auto columns = static_cast<std::size_t>(b.columns);
    for (std::size_t i = 0; i < b.rows; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            std::memcpy(cli + (3 * i + k) * columns, planar_row(planar, b, i, k), columns);
}

void unpack_cli(const unsigned char* cli, const planar_band& planar, const band& b)
{
    const auto columns = static_cast<std::size_t>(b.columns);
    for (std::size_t i = 0; i < b.rows; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            std::memcpy(planar_row(planar, b, i, k), cli + (3 * i + k) * columns, columns);
}

// A BMP line is a line of blue-green-red triplets, so red and blue swap their places.
// Both kernels walk their source forward, as it lies in memory: the prefetcher keeps
// ahead of reads that way, while writes can go to any line.
void pack_bmp(const planar_band& planar, unsigned char* bmp_lines, const band& b, std::size_t stride,
              bool bottom_up)
{
    const auto columns = static_cast<std::size_t>(b.columns);
    const auto rows = static_cast<std::size_t>(b.rows);
    for (std::size_t i = 0; i < rows; ++i) {
        unsigned char* line = bmp_lines + (bottom_up ? rows - 1 - i : i) * stride;
        interleave_line(planar_row(planar, b, i, 2), planar_row(planar, b, i, 1),
                        planar_row(planar, b, i, 0), line, columns);
        std::memset(line + 3 * columns, 0, stride - 3 * columns);
    }
}

void unpack_bmp(const unsigned char* bmp_lines, const planar_band& planar, const band& b, std::size_t stride,
                bool bottom_up)
{
    const auto rows = static_cast<std::size_t>(b.rows);
    for (std::size_t line = 0; line < rows; ++line) {
        const std::size_t i = bottom_up ? rows - 1 - line : line;
        deinterleave_line(bmp_lines + line * stride, planar_row(planar, b, i, 2),
                          planar_row(planar, b, i, 1), planar_row(planar, b, i, 0),
                          static_cast<std::size_t>(b.columns));
    }
}

}  // namespace rgbconv
