// The checks a raw input's size takes before its first band: the size given, its swap
// and the other layouts compared (what the conversion does for every raw input), and
// the whole guess of `-s auto`, on a 4096 x 4096 file in the page cache. Beside the
// time, the reads each makes: every read is a system call, and the bytes they copy
// are few, so their number is most of the cost.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/guess/input_guess.hpp"
#include "formats/guess/size_guess.hpp"
#include "scratch_input.hpp"

namespace {

using namespace rgbconv;

constexpr std::uint64_t side = 4096;
constexpr std::uint64_t file_bytes = 3 * side * side;

// A 4096 x 4096 pixel-interleaved file of a smooth picture with some noise.
std::vector<unsigned char> smooth_picture()
{
    std::vector<unsigned char> bytes(file_bytes);
    std::uint32_t noise = 1;
    for (std::uint64_t i = 0; i < file_bytes; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const std::uint64_t pixel = i / 3, r = pixel / side, c = pixel % side;
        bytes[i] = static_cast<unsigned char>((r + 2 * c) / 32 + (noise >> 29) + 40 * (i % 3));
    }
    return bytes;
}

scratch_input& picture()
{
    static scratch_input file("guess_bench", "cpi", smooth_picture());
    return file;
}

// Reads the picture, counting the reads.
byte_reader counting_reader(std::uint64_t& reads)
{
    return [&reads](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        ++reads;
        return read_extent(picture().files[file], offset, to, size);
    };
}

void report(benchmark::State& state, std::uint64_t reads, std::uint64_t bytes_read)
{
    const auto passes = static_cast<double>(state.iterations());
    state.counters["reads"] = static_cast<double>(reads) / passes;
    state.counters["bytes_read"] = static_cast<double>(bytes_read) / passes;
}

// What the conversion checks of a square raw input: the size given in each layout.
void size_given_compared(benchmark::State& state)
{
    if (picture().name.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    std::uint64_t reads = 0, bytes_read = 0;
    const byte_reader read = counting_reader(reads);
    for (auto _ : state) {
        const size_guess guess =
            compare_sizes({{side, side, layout::cpi}, {side, side, layout::rgb}, {side, side, layout::cli}}, read);
        bytes_read += guess.bytes_read;
        benchmark::DoNotOptimize(guess.candidates.data());
    }
    report(state, reads, bytes_read);
}
BENCHMARK(size_given_compared)->Unit(benchmark::kMicrosecond);

// The same comparison with the file's bytes already in memory: the sums over the sampled
// pixels alone, without the system calls.
void size_given_compared_in_memory(benchmark::State& state)
{
    if (picture().name.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    std::vector<unsigned char> bytes(file_bytes);
    if (read_extent(picture().files[0], 0, bytes.data(), bytes.size())) {
        state.SkipWithError("cannot read the scratch file");
        return;
    }
    std::uint64_t reads = 0, bytes_read = 0;
    const byte_reader read = [&](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        ++reads;
        std::memcpy(to, bytes.data() + offset, size);
        return failure{};
    };
    for (auto _ : state) {
        const size_guess guess =
            compare_sizes({{side, side, layout::cpi}, {side, side, layout::rgb}, {side, side, layout::cli}}, read);
        bytes_read += guess.bytes_read;
        benchmark::DoNotOptimize(guess.candidates.data());
    }
    report(state, reads, bytes_read);
}
BENCHMARK(size_given_compared_in_memory)->Unit(benchmark::kMicrosecond);

// The guess of `-s auto`, among every size that fits and the three layouts of one file.
void whole_guess(benchmark::State& state)
{
    if (picture().name.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    std::uint64_t reads = 0, bytes_read = 0;
    const byte_reader read = counting_reader(reads);
    for (auto _ : state) {
        const size_guess guess = guess_size(file_bytes, layouts_guessed_with(layout::cpi), read);
        bytes_read += guess.bytes_read;
        benchmark::DoNotOptimize(guess.candidates.data());
    }
    report(state, reads, bytes_read);
}
BENCHMARK(whole_guess)->Unit(benchmark::kMillisecond);

// The whole guess of a file of 100 MB and of 1 GB, made up as it is read (a smooth
// picture of 5760 x 5760, and of 18432 x 18432 less a little, in bytes of rgb24): its
// reads and its work, whatever the page cache holds. The bytes it reads stay under
// 8 MiB at any length.
void whole_guess_of_a_length(benchmark::State& state)
{
    const auto width = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t length = 3 * width * width;
    std::uint64_t reads = 0, bytes_read = 0;
    const byte_reader made_up = [&](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        ++reads;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t pixel = (offset + i) / 3, r = pixel / width, c = pixel % width;
            to[i] = static_cast<unsigned char>((r / 7 + 2 * (c / 5)) % 200 + 20 * ((offset + i) % 3));
        }
        return failure{};
    };
    for (auto _ : state) {
        const size_guess guess = guess_size(length, layouts_guessed_with(layout::cpi), made_up);
        bytes_read += guess.bytes_read;
        benchmark::DoNotOptimize(guess.candidates.data());
    }
    report(state, reads, bytes_read);
}
BENCHMARK(whole_guess_of_a_length)->Arg(5760)->Arg(18432)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
