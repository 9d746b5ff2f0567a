// Grey readings of a colour picture's planes or lines (grey_readings.hpp).

#include "formats/guess/grey_readings.hpp"

#include <algorithm>

namespace rgbconv {

bool is_channels_as_grey(const size_candidate& c, const size_candidate& first)
{
    if (!c.format || !c.format->grey() || c.format->sample_bytes != 1 || first.format)
        return false;
    if (c.width * c.height != 3 * first.width * first.height)
        return false;
    return (first.kind == layout::rgb && c.width % first.width == 0) ||
           (first.kind == layout::cli && c.width % (3 * first.width) == 0);
}

std::size_t drop_grey_readings_of_colour(size_guess& guess)
{
    // Rougher by a tenth or less: a grey picture's thirds read as channels are rougher
    // by more, unless it is a colour picture's planes whose colours seldom go together.
    constexpr double near = 1.1;
    std::vector<size_candidate>& all = guess.candidates;
    std::vector<bool> dropped(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        dropped[i] = all[i].leader && std::any_of(all.begin(), all.end(), [&](const size_candidate& c) {
                         return c.leader && c.shows_rows && is_channels_as_grey(all[i], c) &&
                                c.roughness <= near * all[i].roughness;
                     });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!dropped[i])
            all[kept++] = all[i];
    const std::size_t count = all.size() - kept;
    all.resize(kept);
    return count;
}

}  // namespace rgbconv
