// Whether a candidate's rows are rows side by side (halves_alike.hpp).

#include "formats/guess/halves_alike.hpp"

#include <algorithm>
#include <array>

namespace rgbconv {

namespace {

// Tests whether a candidate's rows split into two or three pieces as alike as rows one above
// another. For each split it reads short runs from rows spread down the picture, and sums how far
// each lies from the same run in the next piece and from the one a row below. The first split
// whose sums compare well enough is the answer, two before three.
constexpr std::uint64_t rows_looked_at = 24;
constexpr std::uint64_t run_bytes = 256;  // of each piece compared
constexpr std::uint64_t fewest_columns = 8;  // of a piece

}  // namespace

failure pieces_alike(const size_candidate& c, const byte_reader& read, std::uint64_t& alike_pieces, std::uint64_t& bytes_read)
{
    alike_pieces = 0;
    const std::uint64_t pixel = line_pixel_bytes(c.kind, c.format);
    const std::uint64_t step = row_step(c);
    const telling_bytes which = telling_bytes_of(format_of(c));
    // A row below is needed, and c.height - 2 further down would wrap.
    if (c.height < 2)
        return {};
    for (const std::uint64_t pieces : {std::uint64_t{2}, std::uint64_t{3}}) {
        if (c.width % pieces != 0 || c.width / pieces < fewest_columns)
            continue;
        const std::uint64_t piece = c.width / pieces * pixel;
        // Whole pixels only: 255 bytes for 3-byte pixels, which also fits the arrays.
        const std::uint64_t bytes = std::min(piece, run_bytes / pixel * pixel);
        // Centres the run in its piece, rounded down to a pixel's start.
        const std::uint64_t column = (piece - bytes) / 2 / pixel * pixel;
        const std::uint64_t rows = std::min(c.height - 1, rows_looked_at);
        double across = 0, down = 0;
        std::uint64_t told = 0;
        std::array<unsigned char, run_bytes> row{}, next_piece{}, below{};
        for (std::uint64_t i = 0; i < rows; ++i) {
            // The last row sampled is height - 2, so the row below exists: for 480 rows, i = 23
            // gives 478. A single row skips the division by zero.
            const std::uint64_t r = rows > 1 ? i * (c.height - 2) / (rows - 1) : 0;
            for (std::uint64_t k = 0; k + 1 < pieces; ++k) {
                const std::uint64_t at = c.offset + r * step + k * piece + column;
                if (failure f = read(0, at, row.data(), bytes))
                    return f;
                if (failure f = read(0, at + piece, next_piece.data(), bytes))
                    return f;
                if (failure f = read(0, at + step, below.data(), bytes))
                    return f;
                bytes_read += 3 * bytes;
                const double beside = telling_difference(row.data(), next_piece.data(), bytes, which);
                const double under = telling_difference(row.data(), below.data(), bytes, which);
                // A piece equal to the next and to the one below, as in a page's margin,
                // tells nothing.
                if (beside == 0 && under == 0)
                    continue;
                across += beside;
                down += under;
                ++told;
            }
        }
        const double compared = static_cast<double>(std::max<std::uint64_t>(told, 1) * bytes / which.step);
        // Means per sample: a mean of 4 downwards allows 7 across. Where no run told anything,
        // both are 0 and the split passes.
        if (across / compared <= 1.5 * down / compared + 1) {
            alike_pieces = pieces;
            return {};
        }
    }
    return {};
}

}  // namespace rgbconv
