// Whether a candidate's rows may end in padding (row_ends.hpp).

#include "formats/guess/row_ends.hpp"

#include <algorithm>
#include <array>

namespace rgbconv {

namespace {

constexpr std::uint64_t rows_looked_at = 24;

}  // namespace

failure may_end_in_padding(const size_candidate& c, const byte_reader& read, bool& padded, std::uint64_t& bytes_read)
{
    padded = false;
    const std::uint64_t pixel = line_pixel_bytes(c.kind, c.format);
    const std::uint64_t line = c.width * pixel;
    const std::uint64_t step = row_step(c);
    // The pixels at a line's end that padding may take, and one more, so that a line
    // that ends in more zeros shows it. A pixel counts as padding where all its bytes
    // are zero: the padding byte of rgb0 is zero in every pixel.
    const std::uint64_t tail = std::min(line, (most_padding_bytes / pixel + 1) * pixel);
    if (line <= pixel || c.height < 2)
        return {};
    std::array<unsigned char, most_padding_bytes + 8> end{};
    std::uint64_t fewest_zeros = tail;
    const std::uint64_t rows = std::min(c.height, rows_looked_at);
    for (std::uint64_t i = 0; i < rows && fewest_zeros >= pixel; ++i) {
        const std::uint64_t r = rows > 1 ? i * (c.height - 1) / (rows - 1) : 0;
        if (failure f = read(0, c.offset + r * step + line - tail, end.data(), tail))
            return f;
        bytes_read += tail;
        std::uint64_t zeros = 0;
        while (zeros < tail && std::all_of(end.begin() + static_cast<std::ptrdiff_t>(tail - zeros - pixel),
                                           end.begin() + static_cast<std::ptrdiff_t>(tail - zeros),
                                           [](unsigned char b) { return b == 0; }))
            zeros += pixel;
        fewest_zeros = std::min(fewest_zeros, zeros);
    }
    padded = fewest_zeros >= pixel && fewest_zeros < tail;
    return {};
}

}  // namespace rgbconv
