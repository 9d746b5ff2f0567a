// Whether a candidate's rows go in threes (line_triples.hpp).

#include "formats/guess/line_triples.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace rgbconv {

namespace {

constexpr std::uint64_t threes_looked_at = 24;
constexpr std::uint64_t run_bytes = 256;  // of each row's first line
// The changes within the threes, against those between them, below which they go in threes.
constexpr double within_share = 0.25;

// The runs of rows next to each other looked at for lines unlike, and their rows.
constexpr std::uint64_t runs_of_rows = 6, rows_in_a_run = 4;

}  // namespace

failure rows_in_threes(const size_candidate& c, const byte_reader& read, bool& in_threes, std::uint64_t& bytes_read)
{
    in_threes = false;
    const std::uint64_t line = c.width * line_pixel_bytes(c.kind, c.format);
    const std::uint64_t step = row_step(c);
    const std::uint64_t bytes = std::min(line, run_bytes);
    const std::uint64_t column = (line - bytes) / 2;
    const telling_bytes which = telling_bytes_of(format_of(c));
    if ((c.kind != layout::cli && c.kind != layout::rgb) || c.height < 6)
        return {};
    const std::uint64_t threes = std::min(c.height / 3 - 1, threes_looked_at);
    double between = 0, within = 0;
    std::array<std::array<unsigned char, run_bytes>, 4> rows{};
    for (std::uint64_t i = 0; i < threes; ++i) {
        // Rows 3j - 1 to 3j + 2: the last of a three and the next three.
        const std::uint64_t first = 3 * (1 + i * (c.height / 3 - 1) / threes) - 1;
        for (std::uint64_t k = 0; k < rows.size(); ++k)
            if (failure f = read(0, c.offset + (first + k) * step + column, rows[k].data(), bytes))
                return f;
        bytes_read += rows.size() * bytes;
        between += telling_difference(rows[0].data(), rows[1].data(), bytes, which);
        within += (telling_difference(rows[1].data(), rows[2].data(), bytes, which) +
                   telling_difference(rows[2].data(), rows[3].data(), bytes, which)) / 2;
    }
    in_threes = between >= static_cast<double>(bytes) && within < within_share * between;
    return {};
}

failure lines_unlike_elsewhere(const size_candidate& c, const byte_reader& read, bool& unlike, std::uint64_t& bytes_read)
{
    unlike = false;
    if (c.kind != layout::cli || c.format || c.coloured != 0 || c.height < runs_of_rows * rows_in_a_run)
        return {};
    const std::uint64_t line = line_pitch(c);
    const std::uint64_t bytes = std::min(c.width, run_bytes);
    const std::uint64_t column = (c.width - bytes) / 2;
    std::array<std::array<unsigned char, run_bytes>, 3> lines{};
    for (std::uint64_t i = 0; i < runs_of_rows && !unlike; ++i)
        for (std::uint64_t r = i * (c.height - rows_in_a_run) / (runs_of_rows - 1), last = r + rows_in_a_run; r < last; ++r) {
            for (std::uint64_t k = 0; k < lines.size(); ++k)
                if (failure f = read(0, c.offset + r * row_step(c) + k * line + column, lines[k].data(), bytes))
                    return f;
            bytes_read += lines.size() * bytes;
            unlike = unlike || std::memcmp(lines[0].data(), lines[1].data(), bytes) != 0 ||
                     std::memcmp(lines[0].data(), lines[2].data(), bytes) != 0;
        }
    return {};
}

}  // namespace rgbconv
