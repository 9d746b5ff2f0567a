// The sizes that a raw file's length fits, and the widths that cut a pattern
// (size_guess.hpp).

#include <algorithm>

#include "formats/guess/size_guess.hpp"
#include "formats/pixel.hpp"

namespace rgbconv {

// A pixel's bytes are shared equally among the layout's files, one per extension, so three
// extensions leave one byte each.
std::uint64_t pixel_bytes_in_each_file(layout kind)
{
    return rgb24.pixel_bytes() / record_of(kind).extensions.size();
}

std::optional<std::uint64_t> pixels_in_file(std::uint64_t file_bytes, layout kind)
{
    const std::uint64_t bytes = pixel_bytes_in_each_file(kind);
    if (file_bytes % bytes != 0)
        return std::nullopt;
    return file_bytes / bytes;
}

// Widths come out ascending: 12 pixels give widths 1, 2, 3, then 4, 6, 12. Zero pixels give none.
std::vector<fitting_size> fitting_sizes(std::uint64_t pixels)
{
    std::vector<fitting_size> narrow, wide;
    // Dividing rather than squaring d keeps the bound from overflowing.
    for (std::uint64_t d = 1; d <= pixels / d; ++d) {
        if (pixels % d != 0)
            continue;
        narrow.push_back({d, pixels / d});
        // A square's two sides are one size, listed once.
        if (d != pixels / d)
            wide.push_back({pixels / d, d});
    }
    // Wide was filled from widest down, hence the reversal.
    narrow.insert(narrow.end(), wide.rbegin(), wide.rend());
    return narrow;
}

bool narrower_than_its_pattern(const size_candidate& c, const size_guess& guess)
{
    // Only leaders of the same model with a nonzero period count.
    for (const size_candidate& other : guess.candidates)
        if (other.leader && same_model(other, c) && other.period != 0 && c.width < other.period)
            return true;
    return false;
}

}  // namespace rgbconv
