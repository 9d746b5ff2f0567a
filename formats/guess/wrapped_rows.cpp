// Whether a candidate's rows wrap another's (wrapped_rows.hpp).

#include "formats/guess/wrapped_rows.hpp"

#include <algorithm>
#include <array>

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 48;
constexpr std::uint64_t most_pixel_bytes = 8;

}  // namespace

failure wraps_rows_of(const size_candidate& c, const size_candidate& other, const byte_reader& read, bool& wraps,
                      std::uint64_t& bytes_read)
{
    wraps = false;
    const std::uint64_t pixel = line_pixel_bytes(c.kind, c.format);
    const std::uint64_t pitch = row_step(c), other_pitch = row_step(other);
    if (c.kind != layout::cpi || other.kind != c.kind || other.format != c.format || pitch == other_pitch ||
        c.offset % pixel != other.offset % pixel || c.width < 8 || c.height < 2)
        return {};
    const telling_bytes which = telling_bytes_of(format_of(c));
    // Four pixels about the seam: the change across it, and those either side.
    std::array<unsigned char, 4 * most_pixel_bytes> around{};
    const std::uint64_t bytes = 4 * pixel;
    double across = 0, beside = 0;
    std::uint64_t seams = 0;
    const std::uint64_t rows = std::min(c.height, rows_looked_at);
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::uint64_t r = rows > 1 ? i * (c.height - 1) / (rows - 1) : 0;
        const std::uint64_t start = c.offset + r * pitch;
        // The first of the other's rows to begin after this row's start.
        const std::uint64_t next = start < other.offset ? other.offset
                                                         : other.offset + ((start - other.offset) / other_pitch + 1) * other_pitch;
        const std::uint64_t column = (next - start) / pixel;
        if (column < 2 || column + 2 > c.width)
            continue;
        if (failure f = read(0, start + (column - 2) * pixel, around.data(), bytes))
            return f;
        bytes_read += bytes;
        const unsigned char* p = around.data();
        across += telling_difference(p + pixel, p + 2 * pixel, pixel, which);
        beside += std::max(telling_difference(p, p + pixel, pixel, which),
                           telling_difference(p + 2 * pixel, p + 3 * pixel, pixel, which));
        ++seams;
    }
    // In most rows looked at, and an edge as the seams of pictures back to back are.
    const double samples = static_cast<double>(seams * pixel / which.step);
    wraps = 2 * seams >= rows && across > 2 * beside + 2 * samples;
    return {};
}

}  // namespace rgbconv
