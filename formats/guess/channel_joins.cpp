// Where a candidate's channels join (channel_joins.hpp).

#include "formats/guess/channel_joins.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 32;  // of a line-interleaved candidate
constexpr std::uint64_t half_window = 8;      // samples either side of a join read
constexpr std::uint64_t run_bytes = 256;      // of a plane's rows either side of its join

// The sums of the changes across the joins and beside them, each a mean |a - b| of bytes.
struct join_sums {
    double across = 0;
    double beside = 0;
    std::uint64_t joins = 0;  // those whose bytes about them are not flat

    void add(double join, double next_to_it)
    {
        if (join == 0 && next_to_it == 0)
            return;
        across += join;
        beside += next_to_it;
        ++joins;
    }
};

// How many of a planar picture's two joins are as a colour picture's, and as a grey one's.
struct plane_verdicts {
    std::uint64_t unlike = 0;
    std::uint64_t smooth = 0;
};

double mean_difference(const unsigned char* a, const unsigned char* b, std::uint64_t bytes)
{
    double sum = 0;
    for (std::uint64_t i = 0; i < bytes; ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(bytes);
}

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
            double beside = 0;
            for (std::size_t k = 0; k + 1 < window.size(); ++k)
                if (k + 1 != half_window)
                    beside += std::abs(window[k] - window[k + 1]);
            sums.add(std::abs(window[half_window - 1] - window[half_window]), beside / (window.size() - 2));
        }
    }
    return {};
}

// A planar picture's joins: the last row of a plane and the first of the next, against
// the rows next to them on either side, in a run across the middle of the rows. A join
// unlike far more than the most that those change is a colour picture's, one no more
// unlike than they are a grey picture's going on; between the two, or where the rows
// are flat, it tells nothing.
void add_plane_join(const std::vector<double>& changes, std::size_t across, plane_verdicts& verdicts)
{
    std::vector<double> beside;
    for (std::size_t k = 0; k < changes.size(); ++k)
        if (k != across)
            beside.push_back(changes[k]);
    const double most = *std::max_element(beside.begin(), beside.end());
    if (most == 0 && changes[across] == 0)
        return;
    if (changes[across] > 3 * most + 2)
        ++verdicts.unlike;
    else if (changes[across] <= most + 1)
        ++verdicts.smooth;
}

failure plane_joins(const size_candidate& c, const byte_reader& read, plane_verdicts& verdicts, std::uint64_t& bytes_read)
{
    constexpr std::uint64_t either_side = 5;
    if (c.height < either_side + 1)
        return {};
    const std::uint64_t bytes = std::min(c.width, run_bytes);
    const std::uint64_t column = (c.width - bytes) / 2;
    const std::uint64_t pitch = line_pitch(c);
    std::vector<std::array<unsigned char, run_bytes>> rows(2 * either_side);
    for (std::uint64_t join = 1; join < rgb24.channels(); ++join) {
        const std::uint64_t first = join * c.height - either_side;  // of the rows of the planes one after another
        std::vector<double> changes;
        for (std::uint64_t k = 0; k < rows.size(); ++k) {
            if (failure f = read(0, c.offset + (first + k) * pitch + column, rows[k].data(), bytes))
                return f;
            bytes_read += bytes;
            if (k > 0)
                changes.push_back(mean_difference(rows[k - 1].data(), rows[k].data(), bytes));
        }
        add_plane_join(changes, either_side - 1, verdicts);
    }
    return {};
}

}  // namespace

failure how_channels_join(const size_candidate& c, const byte_reader& read, channel_joins& joins, std::uint64_t& bytes_read)
{
    joins = channel_joins::none;
    if (c.format || c.frames != 1 || (c.kind == layout::cli && c.stride != 0) || (c.kind != layout::cli && c.kind != layout::rgb))
        return {};
    if (c.kind == layout::rgb) {
        plane_verdicts verdicts;
        if (failure f = plane_joins(c, read, verdicts, bytes_read))
            return f;
        // A join that tells nothing, as a flat one, leaves the other to tell.
        joins = verdicts.unlike == 0 && verdicts.smooth > 0   ? channel_joins::smooth
                : verdicts.smooth == 0 && verdicts.unlike > 0 ? channel_joins::unlike
                                                              : channel_joins::none;
        return {};
    }
    join_sums sums;
    if (failure f = line_joins(c, read, sums, bytes_read))
        return f;
    // Half the joins of the rows looked at not flat.
    if (2 * sums.joins < std::min(c.height, rows_looked_at) || sums.joins == 0)
        return {};
    joins = sums.across <= 2 * sums.beside + static_cast<double>(sums.joins) ? channel_joins::smooth : channel_joins::unlike;
    return {};
}

}  // namespace rgbconv
