// Grey readings of a colour picture's planes or lines (grey_readings.hpp).

#include "formats/guess/grey_readings.hpp"

#include <algorithm>

namespace rgbconv {

bool is_channels_as_grey(const size_candidate& c, const size_candidate& first)
{
    if (!c.format || !c.format->grey() || c.format->sample_bytes != 1 || first.format)
        return false;
    return (first.kind == layout::rgb && c.width == first.width && c.height == 3 * first.height) ||
           (first.kind == layout::cli && c.width == 3 * first.width && c.height == first.height);
}

void drop_grey_readings_of_colour(size_guess& guess)
{
    std::vector<size_candidate>& all = guess.candidates;
    std::erase_if(all, [&](const size_candidate& grey) {
        return grey.leader && std::any_of(all.begin(), all.end(), [&](const size_candidate& c) {
                   return c.leader && c.shows_rows && is_channels_as_grey(grey, c) && c.roughness <= grey.roughness;
               });
    });
}

}  // namespace rgbconv
