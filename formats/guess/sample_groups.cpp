// Whether a grey candidate's samples go in twos or threes (sample_groups.hpp).

#include "formats/guess/sample_groups.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 24;
constexpr std::uint64_t run_samples = 2 * 3 * 64;  // of each row, from a group's start
// The groups unlike within, against those a sample on, below which the samples go in
// groups; and the fewest of those a sample on that tell it.
constexpr double unlike_share = 0.1;
constexpr std::uint64_t fewest_unlike = 48;
// How many times as much the low bytes of 16-bit samples change as the high ones, and
// the least mean change of a low byte that tells them.
constexpr std::uint64_t low_byte_lead = 2;
constexpr std::uint64_t fewest_change = 4;

// The bytes of a grey sample of `c`, or 0 where it is not grey.
std::uint64_t grey_sample_bytes(const size_candidate& c)
{
    const sample_format& format = format_of(c);
    if (c.kind == layout::cpi && format.grey() && !format.has_alpha())
        return format.pixel_bytes();
    return c.kind == layout::rgb && !c.format && c.coloured == 0 ? 1 : 0;
}

}  // namespace

failure samples_in_groups(const size_candidate& c, const byte_reader& read, bool& grouped, std::uint64_t& bytes_read)
{
    grouped = false;
    const std::uint64_t sample = grey_sample_bytes(c);
    if (sample == 0 || c.width < run_samples + 2)
        return {};
    // The run starts at a group's start, in the middle of the row, and takes two samples
    // more for the last group a sample on.
    const std::uint64_t column = (c.width - run_samples - 2) / 2 / 6 * 6;
    const std::uint64_t bytes = (run_samples + 2) * sample;
    std::array<unsigned char, (run_samples + 2) * 8> run{};
    const auto unlike = [&](std::uint64_t first, std::uint64_t size) {
        const unsigned char* s = run.data() + first * sample;
        for (std::uint64_t k = 1; k < size; ++k)
            if (std::memcmp(s, s + k * sample, sample) != 0)
                return true;
        return false;
    };
    // Of each group size, the groups unlike in place and a sample on; and the changes of
    // the bytes at even and at odd places to the next at theirs.
    std::uint64_t in_place[2] = {}, a_sample_on[2] = {}, change[2] = {};
    const std::uint64_t rows = std::min(c.height, rows_looked_at);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::uint64_t r = rows > 1 ? i * (c.height - 1) / (rows - 1) : 0;
        if (failure f = read(0, c.offset + r * row_step(c) + column * sample, run.data(), bytes))
            return f;
        bytes_read += bytes;
        for (std::uint64_t size = 2; size <= 3; ++size)
            for (std::uint64_t k = 0; k < run_samples; k += size) {
                in_place[size - 2] += unlike(k, size);
                a_sample_on[size - 2] += unlike(k + 1, size);
            }
        for (std::uint64_t k = 0; k < run_samples && sample == 1; ++k)
            change[k % 2] += static_cast<std::uint64_t>(std::abs(run[k] - run[k + 2]));
    }
    // Or 16-bit samples, not widened, whose low bytes change far more than their high ones.
    const std::uint64_t more = std::max(change[0], change[1]), less = std::min(change[0], change[1]);
    grouped = more >= fewest_change * rows * run_samples / 2 && more > low_byte_lead * less;
    // Grouped bytes are of 8-bit samples: two bytes of a 16-bit one.
    for (std::uint64_t size = sample == 1 ? 2 : 3; size <= 3; ++size)
        grouped = grouped || (a_sample_on[size - 2] >= fewest_unlike &&
                              static_cast<double>(in_place[size - 2]) < unlike_share * static_cast<double>(a_sample_on[size - 2]));
    return {};
}

}  // namespace rgbconv
