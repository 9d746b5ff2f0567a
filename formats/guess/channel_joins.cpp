// Where a candidate's channels join (channel_joins.hpp).

#include "formats/guess/channel_joins.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 32;  // of a line-interleaved candidate
constexpr std::uint64_t half_window = 8;      // samples either side of a join read

// The sums of the changes across the joins and beside them, each a mean |a - b| of bytes.
struct join_sums {
    double across = 0;
    double beside = 0;
    std::uint64_t joins = 0;  // those whose bytes either side are not flat

    void add(double join, double next_to_it)
    {
        across += join;
        beside += next_to_it;
        ++joins;
    }
};

// A line-interleaved row's joins: the samples either side of the end of its red line
// and of its green, against those next to each other in the same windows.
failure line_joins(const size_candidate& c, const byte_reader& read, join_sums& sums, std::uint64_t& bytes_read)
{
    const std::uint64_t line = c.width;
    if (line < 2 * half_window)
        return {};
    const std::uint64_t rows = std::min(c.height, rows_looked_at);
    std::array<unsigned char, 2 * half_window> window;
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::uint64_t r = rows > 1 ? i * (c.height - 1) / (rows - 1) : 0;
        for (std::uint64_t join = 1; join < rgb24.channels(); ++join) {
            if (failure f = read(0, c.offset + (r * rgb24.channels() + join) * line - half_window, window.data(), window.size()))
                return f;
            bytes_read += window.size();
            double before = 0, after = 0;
            for (std::size_t k = 0; k + 1 < half_window; ++k) {
                before += std::abs(window[k] - window[k + 1]);
                after += std::abs(window[half_window + k] - window[half_window + k + 1]);
            }
            // A window flat on one side, as at a margin, tells nothing of the join.
            if (before > 0 && after > 0)
                sums.add(std::abs(window[half_window - 1] - window[half_window]), (before + after) / (window.size() - 2));
        }
    }
    return {};
}

}  // namespace

failure how_channels_join(const size_candidate& c, const byte_reader& read, channel_joins& joins, std::uint64_t& bytes_read)
{
    joins = channel_joins::none;
    if (c.format || c.frames != 1 || c.stride != 0 || c.kind != layout::cli)
        return {};
    join_sums sums;
    if (failure f = line_joins(c, read, sums, bytes_read))
        return f;
    // Half the joins of the rows looked at not flat either side.
    if (2 * sums.joins < std::min(c.height, rows_looked_at) || sums.joins == 0)
        return {};
    joins = sums.across <= 1.5 * sums.beside + 0.5 * static_cast<double>(sums.joins) ? channel_joins::smooth
                                                                                      : channel_joins::unlike;
    return {};
}

}  // namespace rgbconv
