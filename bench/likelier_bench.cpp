// The "far likelier" check that every conversion of a raw input runs
// (likelier_size_warning), on a 4096 x 4096 planar file in the page cache: named as it
// is, the case of nearly every conversion, and named pixel interleaved, where the bytes
// show the planes far likelier and the check warns; and the glance that it begins with
// alone, from the file and with its bytes in memory, with the reads it makes.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/guess/guess_wording.hpp"
#include "formats/guess/likelier_screen.hpp"
#include "scratch_input.hpp"

namespace {

using namespace rgbconv;

constexpr std::uint64_t side = 4096;
constexpr std::uint64_t plane_bytes = side * side;

// A picture of smooth shapes some 8 pixels across and larger, with a little noise,
// each channel a plane after the other.
std::vector<unsigned char> planar_picture()
{
    // Values on a lattice of 8 pixels, blended between its points: a brightness, and
    // more faintly a colour of each channel.
    constexpr std::uint64_t spacing = 8, lattice = side / spacing + 2;
    std::uint32_t random = 1;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 24;
    };
    std::vector<unsigned> values(4 * lattice * lattice);
    for (unsigned& v : values)
        v = next();
    const auto blended = [&](std::uint64_t plane, std::uint64_t r, std::uint64_t c) {
        const std::uint64_t i = r / spacing, j = c / spacing, fy = r % spacing, fx = c % spacing;
        const auto at = [&](std::uint64_t a, std::uint64_t b) { return values[(plane * lattice + a) * lattice + b]; };
        return ((spacing - fy) * ((spacing - fx) * at(i, j) + fx * at(i, j + 1)) +
                fy * ((spacing - fx) * at(i + 1, j) + fx * at(i + 1, j + 1))) /
               (spacing * spacing);
    };
    std::vector<unsigned char> bytes(3 * plane_bytes);
    for (std::uint64_t k = 0; k < 3; ++k)
        for (std::uint64_t r = 0; r < side; ++r)
            for (std::uint64_t c = 0; c < side; ++c)
                bytes[k * plane_bytes + r * side + c] =
                    static_cast<unsigned char>((blended(3, r, c) * 5 + blended(k, r, c) * 2) / 8 + 16 + next() % 4);
    return bytes;
}

scratch_input& picture()
{
    static scratch_input file("likelier_bench", "rgb", planar_picture());
    return file;
}

// The check of the planar file named in layout `state.range(0)`, counting its reads.
void likelier_check(benchmark::State& state, layout named)
{
    if (picture().name.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    const image_geometry g = make_geometry(side, side).value();
    std::uint64_t warnings = 0;
    for (auto _ : state) {
        const std::optional<std::string> warning = likelier_size_warning(picture().files, named, "pic", g);
        warnings += warning.has_value();
        benchmark::DoNotOptimize(warning);
    }
    state.counters["warned"] = static_cast<double>(warnings) / static_cast<double>(state.iterations());
}

void named_as_it_is(benchmark::State& state)
{
    likelier_check(state, layout::rgb);
}
BENCHMARK(named_as_it_is)->Unit(benchmark::kMicrosecond);

void named_pixel_interleaved(benchmark::State& state)
{
    likelier_check(state, layout::cpi);
}
BENCHMARK(named_pixel_interleaved)->Unit(benchmark::kMicrosecond);

// The glance alone, from the file and with the file's bytes in memory: its reads, and
// its sums without the system calls.
void glance(benchmark::State& state, bool in_memory)
{
    if (picture().name.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    std::vector<unsigned char> bytes(in_memory ? 3 * plane_bytes : 0);
    if (in_memory && read_extent(picture().files[0], 0, bytes.data(), bytes.size())) {
        state.SkipWithError("cannot read the scratch file");
        return;
    }
    std::uint64_t reads = 0, bytes_read = 0;
    const byte_reader read = [&](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        ++reads;
        bytes_read += size;
        if (!in_memory)
            return read_extent(picture().files[file], offset, to, size);
        std::memcpy(to, bytes.data() + offset, size);
        return failure{};
    };
    const image_geometry g = make_geometry(side, side).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(looks_as_named_at_a_glance(layout::rgb, g, read));
    const auto passes = static_cast<double>(state.iterations());
    state.counters["reads"] = static_cast<double>(reads) / passes;
    state.counters["bytes_read"] = static_cast<double>(bytes_read) / passes;
}

void glance_from_the_file(benchmark::State& state)
{
    glance(state, false);
}
BENCHMARK(glance_from_the_file)->Unit(benchmark::kMicrosecond);

void glance_in_memory(benchmark::State& state)
{
    glance(state, true);
}
BENCHMARK(glance_in_memory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
