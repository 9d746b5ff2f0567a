// Grey readings of a colour picture's planes or lines (grey_readings.hpp).

#include "formats/guess/grey_readings.hpp"

#include <algorithm>
#include <optional>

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

namespace {

// The grey picture whose bytes rgb24 candidate `c` reads: three samples a pixel, three
// lines a row or three planes, its lines padded alike; none for padded rows of lines or
// several pictures of lines or planes.
std::optional<size_candidate> grey_reading_of(const size_candidate& c)
{
    if (c.format || (c.kind != layout::cpi && c.frames != 1) || (c.kind == layout::cli && c.stride != 0) ||
        c.kind == layout::planes)
        return std::nullopt;
    size_candidate grey{.width = c.width, .height = c.height, .kind = layout::cpi, .format = find_sample_format("gray")};
    grey.stride = c.stride;
    grey.offset = c.offset;
    grey.frames = c.frames;
    grey.found = c.found;
    if (c.kind == layout::rgb)
        grey.height *= rgb24.channels();
    else
        grey.width *= rgb24.channels();
    return grey;
}

}  // namespace

void list_grey_reading(size_guess& guess, const std::vector<size_candidate>& dropped)
{
    guess.verdict = guess_verdict::close;
    const auto grey = std::find_if(dropped.begin(), dropped.end(), [&](const size_candidate& c) {
        return is_channels_as_grey(c, guess.candidates.front());
    });
    if (grey == dropped.end())
        return;
    auto at = guess.candidates.begin() + 1;
    while (at != guess.candidates.end() && at->leader && at->shows_rows && at->roughness <= grey->roughness)
        ++at;
    guess.candidates.insert(at, *grey);
}

failure weigh_grey_reading(size_guess& guess, const byte_reader& read)
{
    if (guess.verdict != guess_verdict::clear)
        return {};
    const std::optional<size_candidate> grey = grey_reading_of(guess.candidates.front());
    if (!grey)
        return {};
    const size_guess both = compare_sizes({guess.candidates.front(), *grey}, read);
    guess.bytes_read += both.bytes_read;
    if (both.failed)
        return both.failed;
    const auto is_grey = [](const size_candidate& c) { return c.format != nullptr; };
    const size_candidate& looked = *std::find_if(both.candidates.begin(), both.candidates.end(), is_grey);
    const size_candidate& first = *std::find_if_not(both.candidates.begin(), both.candidates.end(), is_grey);
    if (!looked.shows_rows || first.roughness / rarity(first) * clear_lead < looked.roughness / rarity(looked))
        return {};
    guess.verdict = guess_verdict::close;
    const auto at = looked.roughness < first.roughness ? guess.candidates.begin() : guess.candidates.begin() + 1;
    guess.candidates.insert(at, looked);
    return {};
}

}  // namespace rgbconv
