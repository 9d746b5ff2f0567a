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

std::vector<size_candidate> drop_grey_readings_of_colour(size_guess& guess)
{
    // A grey picture's thirds read as planes are much rougher than it is; a colour
    // picture's planes read as one grey picture are smoother by less, even where its
    // colours seldom go together. A grey row's thirds read as lines are nearly as
    // smooth as the grey picture where its rows have long horizontal strokes.
    const auto near = [](const size_candidate& colour) { return colour.kind == layout::rgb ? clear_lead : 1.0; };
    std::vector<size_candidate>& all = guess.candidates;
    std::vector<bool> dropped(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        dropped[i] = all[i].leader && std::any_of(all.begin(), all.end(), [&](const size_candidate& c) {
                         return c.leader && c.shows_rows && is_channels_as_grey(all[i], c) &&
                                c.roughness <= near(c) * all[i].roughness;
                     });
    std::vector<size_candidate> kept, gone;
    for (std::size_t i = 0; i < all.size(); ++i)
        (dropped[i] ? gone : kept).push_back(all[i]);
    all = std::move(kept);
    return gone;
}

bool sure_despite(const std::vector<size_candidate>& dropped, const size_guess& guess)
{
    const size_candidate& first = guess.candidates.front();
    return std::none_of(dropped.begin(), dropped.end(), [&](const size_candidate& grey) {
        // Of the same bytes, whatever their shape.
        return is_channels_as_grey(grey, first) &&
               !(first.roughness / rarity(first) * clear_lead < grey.roughness / rarity(grey));
    });
}

}  // namespace rgbconv
