// Whether a grey candidate's samples go in threes (grey_triples.hpp).

#include "formats/guess/grey_triples.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 24;
constexpr std::uint64_t run_samples = 3 * 128;  // of each row, from a three's start
// The threes unlike within, against those a sample on, below which the samples go in
// threes; and the fewest of those a sample on that tell it.
constexpr double unlike_share = 0.1;
constexpr std::uint64_t fewest_unlike = 48;

}  // namespace

failure samples_in_threes(const size_candidate& c, const byte_reader& read, bool& in_threes, std::uint64_t& bytes_read)
{
    in_threes = false;
    const sample_format& format = format_of(c);
    if (c.kind != layout::cpi || !format.grey() || format.has_alpha() || c.width < run_samples + 1)
        return {};
    const std::uint64_t sample = format.pixel_bytes();
    // The run starts at a three's start, in the middle of the row, and takes one sample
    // more for the last three a sample on.
    const std::uint64_t column = (c.width - run_samples - 1) / 2 / 3 * 3;
    const std::uint64_t bytes = (run_samples + 1) * sample;
    std::array<unsigned char, (run_samples + 1) * 8> run{};
    std::uint64_t unlike_in_place = 0, unlike_a_sample_on = 0;
    const auto unlike = [&](std::uint64_t first) {
        const unsigned char* s = run.data() + first * sample;
        return std::memcmp(s, s + sample, sample) != 0 || std::memcmp(s, s + 2 * sample, sample) != 0;
    };
    const std::uint64_t rows = std::min(c.height, rows_looked_at);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::uint64_t r = rows > 1 ? i * (c.height - 1) / (rows - 1) : 0;
        if (failure f = read(0, c.offset + r * row_step(c) + column * sample, run.data(), bytes))
            return f;
        bytes_read += bytes;
        for (std::uint64_t k = 0; k < run_samples; k += 3) {
            unlike_in_place += unlike(k);
            unlike_a_sample_on += unlike(k + 1);
        }
    }
    in_threes = unlike_a_sample_on >= fewest_unlike &&
                static_cast<double>(unlike_in_place) < unlike_share * static_cast<double>(unlike_a_sample_on);
    return {};
}

}  // namespace rgbconv
