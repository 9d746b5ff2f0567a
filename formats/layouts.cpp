#include "layouts.hpp"

#include <cstring>

namespace rgbconv {

std::int64_t image_bytes(int width, int height)
{
    if (width < 0 || height < 0)
        return -1;
    return std::int64_t{3} * width * height;
}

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

}  // namespace

// The pixel-interleaved file is the whole image as one line of P triplets, since pixel
// (r, c) is triplet r*width + c and planar sample k*P + r*width + c.
void pack_cpi(const unsigned char* planar, unsigned char* cpi, std::size_t width, std::size_t height)
{
    const std::size_t plane = width * height;
    interleave_line(planar, planar + plane, planar + 2 * plane, cpi, plane);
}

void unpack_cpi(const unsigned char* cpi, unsigned char* planar, std::size_t width, std::size_t height)
{
    const std::size_t plane = width * height;
    deinterleave_line(cpi, planar, planar + plane, planar + 2 * plane, plane);
}

// Each line of the line-interleaved file is one row of one plane.
void pack_cli(const unsigned char* planar, unsigned char* cli, std::size_t width, std::size_t height)
{
    for (std::size_t r = 0; r < height; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            std::memcpy(cli + cli_index(width, r, 0, k), planar + planar_index(width, height, r, 0, k), width);
}

void unpack_cli(const unsigned char* cli, unsigned char* planar, std::size_t width, std::size_t height)
{
    for (std::size_t r = 0; r < height; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            std::memcpy(planar + planar_index(width, height, r, 0, k), cli + cli_index(width, r, 0, k), width);
}

// A BMP row is a line of blue-green-red triplets, so red and blue swap their places.
// Both kernels walk their source forward, row after row as it lies in memory: the
// prefetcher keeps ahead of reads that way, while writes can go to any row.
void pack_bmp(const unsigned char* planar, unsigned char* bmp_pixels, std::size_t width,
              std::size_t height, std::size_t stride)
{
    const std::size_t padding = stride - 3 * width;
    for (std::size_t r = 0; r < height; ++r) {
        unsigned char* line = bmp_pixels + bmp_pixel_index(stride, height, r, 0, 2);
        interleave_line(planar + planar_index(width, height, r, 0, 2), planar + planar_index(width, height, r, 0, 1),
                        planar + planar_index(width, height, r, 0, 0), line, width);
        std::memset(line + 3 * width, 0, padding);
    }
}

void unpack_bmp(const unsigned char* bmp_pixels, unsigned char* planar, std::size_t width,
                std::size_t height, std::size_t stride)
{
    for (std::size_t i = 0; i < height; ++i) {
        const std::size_t r = height - 1 - i;  // file row i holds picture row r
        deinterleave_line(bmp_pixels + bmp_pixel_index(stride, height, r, 0, 2),
                          planar + planar_index(width, height, r, 0, 2), planar + planar_index(width, height, r, 0, 1),
                          planar + planar_index(width, height, r, 0, 0), width);
    }
}

}  // namespace rgbconv
