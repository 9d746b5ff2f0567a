// Throughput of the layout kernels against memcpy of the same number of bytes, on
// buffers already touched, so that only the copy itself is measured.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/codecs/kernels.hpp"

namespace {

using namespace rgbconv;

// `from` and `to` have the same size, so either can hold the packed or the planar side and one
// `run` serves both directions.
struct buffers {
    std::vector<unsigned char> from;
    std::vector<unsigned char> to;
};

// Sizes both buffers for rows padded to a multiple of 4 bytes: a width of 4095 has 12285 bytes of
// samples, rounded up to 12288. Layouts without padding leave the end unused.
buffers make_buffers(std::size_t width, std::size_t height)
{
    const std::size_t bytes = (3 * width + 3) / 4 * 4 * height;  // the largest layout: BMP
    // The vectors fill themselves with zeros, which touches the pages of `to` before the timing
    // starts.
    buffers b{std::vector<unsigned char>(bytes), std::vector<unsigned char>(bytes)};
    for (std::size_t i = 0; i < bytes; ++i)
        b.from[i] = static_cast<unsigned char>(i * 7);
    return b;
}

// Makes the buffers once, outside the timed loop, then calls `kernel(from, to, width, height)` in
// each iteration. The benchmark's arguments are width first, then height.
template <typename Kernel>
void run(benchmark::State& state, Kernel kernel)
{
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    buffers b = make_buffers(width, height);
    for (auto _ : state) {
        kernel(b.from.data(), b.to.data(), width, height);
        // Together these two calls make the compiler assume that the output is read, so it cannot
        // drop the kernel's writes as unused.
        benchmark::DoNotOptimize(b.to.data());
        benchmark::ClobberMemory();
    }
    // Counts 3 bytes a pixel for every kernel, without BMP's padding, so that the rates compare
    // directly with memcpy's.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(3 * width * height));
}

void memcpy_image(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        std::memcpy(to, from, 3 * w * h);
    });
}

// The kernels over the whole picture as one band, its planes one after another.
planar_band planes(const unsigned char* planar, std::size_t w, std::size_t h)
{
    // A planar_band holds non-const pointers even where it is the source. The cast is legal
    // because the bytes belong to the non-const vector `from`.
    return contiguous_planes(const_cast<unsigned char*>(planar), w * h);
}

void pack_cpi(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        // The qualification is needed: inside this namespace the plain name finds the benchmark
        // function, which hides the kernel.
        rgbconv::pack_cpi(planes(from, w, h), to, w * h);
    });
}

void unpack_cpi(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        rgbconv::unpack_cpi(from, planes(to, w, h), w * h);
    });
}

void pack_cli(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        // Rows come before columns here, the reverse of the lambda's order. Both are std::size_t,
        // so a swap would compile unnoticed.
        rgbconv::pack_cli(planes(from, w, h), to, h, w);
    });
}

void unpack_cli(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        rgbconv::unpack_cli(from, planes(to, w, h), h, w);
    });
}

// Bottom-up rows, as rgbconv writes them: the top row is the last in memory.
std::size_t bmp_stride(std::size_t w) { return (3 * w + 3) / 4 * 4; }
// The stride is made signed before it is negated, so a width of 4095 gives a step of -12288.
std::ptrdiff_t bmp_step(std::size_t w) { return -static_cast<std::ptrdiff_t>(bmp_stride(w)); }

void pack_bmp(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        // Starts at the last row in memory, which is the picture's top, and steps backwards from
        // there. The height must be at least 1, or h - 1 wraps round.
        rgbconv::pack_bmp(planes(from, w, h), to + (h - 1) * bmp_stride(w), bmp_step(w), h, w);
    });
}

void unpack_bmp(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        rgbconv::unpack_bmp(from + (h - 1) * bmp_stride(w), bmp_step(w), planes(to, w, h), h, w);
    });
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Of these widths only 4095 needs row padding, 3 bytes a row; three times each of the others
    // is already a multiple of 4.
    b->Args({1024, 1024})->Args({4096, 4096})->Args({4095, 4097})->Args({8192, 8192})->Unit(benchmark::kMillisecond);
}

BENCHMARK(memcpy_image)->Apply(sizes);
BENCHMARK(pack_cpi)->Apply(sizes);
BENCHMARK(unpack_cpi)->Apply(sizes);
BENCHMARK(pack_cli)->Apply(sizes);
BENCHMARK(unpack_cli)->Apply(sizes);
BENCHMARK(pack_bmp)->Apply(sizes);
BENCHMARK(unpack_bmp)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
