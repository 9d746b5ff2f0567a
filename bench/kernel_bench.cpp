// Throughput of the layout kernels against memcpy of the same number of bytes, on
// buffers already touched, so that only the copy itself is measured.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/layouts.hpp"

namespace {

using namespace rgbconv;

struct buffers {
    std::vector<unsigned char> from;
    std::vector<unsigned char> to;
};

buffers make_buffers(std::size_t width, std::size_t height)
{
    const std::size_t bytes = (3 * width + 3) / 4 * 4 * height;  // the largest layout: BMP
    buffers b{std::vector<unsigned char>(bytes), std::vector<unsigned char>(bytes)};
    for (std::size_t i = 0; i < bytes; ++i)
        b.from[i] = static_cast<unsigned char>(i * 7);
    return b;
}

template <typename Kernel>
void run(benchmark::State& state, Kernel kernel)
{
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    buffers b = make_buffers(width, height);
    for (auto _ : state) {
        kernel(b.from.data(), b.to.data(), width, height);
        benchmark::DoNotOptimize(b.to.data());
        benchmark::ClobberMemory();
    }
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
    return contiguous_planes(const_cast<unsigned char*>(planar), w * h);
}

template <void (*kernel)(const planar_band&, unsigned char*, const band&)>
void packing(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        kernel(planes(from, w, h), to, band{0, h, 0, w});
    });
}

template <void (*kernel)(const unsigned char*, const planar_band&, const band&)>
void unpacking(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        kernel(from, planes(to, w, h), band{0, h, 0, w});
    });
}

void pack_cpi(benchmark::State& state) { packing<rgbconv::pack_cpi>(state); }
void unpack_cpi(benchmark::State& state) { unpacking<rgbconv::unpack_cpi>(state); }
void pack_cli(benchmark::State& state) { packing<rgbconv::pack_cli>(state); }
void unpack_cli(benchmark::State& state) { unpacking<rgbconv::unpack_cli>(state); }

void pack_bmp(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        rgbconv::pack_bmp(planes(from, w, h), to, band{0, h, 0, w}, (3 * w + 3) / 4 * 4, true);
    });
}

void unpack_bmp(benchmark::State& state)
{
    run(state, [](const unsigned char* from, unsigned char* to, std::size_t w, std::size_t h) {
        rgbconv::unpack_bmp(from, planes(to, w, h), band{0, h, 0, w}, (3 * w + 3) / 4 * 4, true);
    });
}

void sizes(benchmark::internal::Benchmark* b)
{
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
