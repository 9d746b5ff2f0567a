// Whether a candidate's rows go in threes (line_triples.hpp).

#include "formats/guess/line_triples.hpp"

#include <algorithm>
#include <array>

namespace rgbconv {

namespace {

constexpr std::uint64_t threes_looked_at = 24;
constexpr std::uint64_t run_bytes = 256;  // of each row's first line
// The changes within the threes, against those between them, below which they go in threes.
constexpr double within_share = 0.25;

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

}  // namespace rgbconv
