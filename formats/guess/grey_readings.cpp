// Grey readings of a colour picture's planes or lines (grey_readings.hpp).

#include "formats/guess/grey_readings.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "formats/guess/channel_joins.hpp"
#include "formats/guess/size_verdict.hpp"

namespace rgbconv {

bool is_channels_as_grey(const size_candidate& c, const size_candidate& first)
{
    if (!is_8_bit_grey(c.format) || first.format)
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

// The grey pictures whose bytes pixel-interleaved or line-interleaved rgb24 candidate `c`
// reads: each pixel three samples side by side, or each row's three lines, three times as
// wide, its lines padded alike; or each row three rows, three times as tall, where they
// are packed.
std::vector<size_candidate> grey_readings_of(const size_candidate& c)
{
    if (c.format || !(c.kind == layout::cpi || (c.kind == layout::cli && c.stride == 0)))
        return {};
    size_candidate grey{.width = c.width, .height = c.height, .kind = layout::cpi, .format = find_sample_format("gray")};
    grey.stride = c.stride;
    grey.offset = c.offset;
    grey.frames = c.frames;
    grey.found = c.found;
    std::vector<size_candidate> readings{grey};
    readings.back().width *= rgb24.channels();
    // Rows a third of a row are whole rows only where they are packed.
    if (c.stride == 0) {
        readings.push_back(grey);
        readings.back().height *= rgb24.channels();
    }
    return readings;
}

// The first does not lead clearly beside a grey reading of its bytes that was dropped:
// that is listed again, among the others by its roughness.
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

// The grey readings of a pixel-interleaved or line-interleaved first looked at; one not
// much rougher is listed, and the lead is not clear. A pixel's samples side by side are
// weighed whatever the shape they make; the lines of a row, as rare a shape as they make.
failure weigh_grey_reading(size_guess& guess, const byte_reader& read, bool shape_counts)
{
    const auto but_shape = [&](const size_candidate& c) { return shape_counts ? c.roughness : c.roughness / rarity(c); };
    for (const size_candidate& grey : grey_readings_of(guess.candidates.front())) {
        const size_guess both = compare_sizes({guess.candidates.front(), grey}, read);
        guess.bytes_read += both.bytes_read;
        if (both.failed)
            return both.failed;
        const auto is_grey = [](const size_candidate& c) { return c.format != nullptr; };
        const size_candidate& looked = *std::find_if(both.candidates.begin(), both.candidates.end(), is_grey);
        const size_candidate& first = *std::find_if_not(both.candidates.begin(), both.candidates.end(), is_grey);
        if (!looked.shows_rows || but_shape(first) * clear_lead < but_shape(looked))
            continue;
        guess.verdict = guess_verdict::close;
        const auto at = looked.roughness < first.roughness ? guess.candidates.begin() : guess.candidates.begin() + 1;
        guess.candidates.insert(at, looked);
        return {};
    }
    return {};
}

// The line-interleaved candidate whose lines side by side grey candidate `c` reads.
std::optional<size_candidate> colour_lines_of(const size_candidate& c)
{
    if (!is_8_bit_grey(c.format) || c.stride != 0 || c.frames != 1 || c.width % rgb24.channels() != 0)
        return std::nullopt;
    return size_candidate{.width = c.width / rgb24.channels(), .height = c.height, .kind = layout::cli, .offset = c.offset};
}

// Whether the planes of planar candidate `c` hold the same bytes, as a grey picture's, in
// a few runs at the same places of each.
failure planes_equal(const size_candidate& c, const byte_reader& read, bool& equal, std::uint64_t& bytes_read)
{
    constexpr std::uint64_t runs = 8, run = 64;
    const std::uint64_t pitch = line_pitch(c), plane = pitch * c.height;
    equal = plane >= run;
    std::array<std::array<unsigned char, run>, 3> of;
    for (std::uint64_t j = 0; j < runs && equal; ++j) {
        for (std::uint64_t k = 0; k < of.size(); ++k)
            if (failure f = read(0, c.offset + k * plane + j * (plane - run) / (runs - 1), of[k].data(), run))
                return f;
        bytes_read += of.size() * run;
        equal = of[0] == of[1] && of[1] == of[2];
    }
    return {};
}

}  // namespace

failure judge_grey_readings(size_guess& guess, const std::vector<size_candidate>& dropped, bool grey_possible,
                            const byte_reader& read)
{
    if (guess.verdict != guess_verdict::clear)
        return {};
    const size_candidate& first = guess.candidates.front();
    if (const std::optional<size_candidate> lines = colour_lines_of(first)) {
        channel_joins joins = channel_joins::none;
        if (failure f = how_channels_join(*lines, read, joins, guess.bytes_read))
            return f;
        if (joins == channel_joins::unlike)
            guess.verdict = guess_verdict::close;
        return {};
    }
    if (first.format)
        return {};
    // Two grey pictures back to back, which the seams show, read as planes: a third of
    // them is no plane of a colour picture, nor are the planes equal, as a grey one's.
    const bool two_grey_pictures = first.kind == layout::rgb && std::any_of(guess.candidates.begin(), guess.candidates.end(), [&](const size_candidate& c) {
        return is_8_bit_grey(c.format) && c.frames == 2 && c.width == first.width &&
               2 * c.height == rgb24.channels() * first.height && c.offset == first.offset && c.stride == first.stride;
    });
    if (two_grey_pictures) {
        bool equal = false;
        if (failure f = planes_equal(first, read, equal, guess.bytes_read))
            return f;
        if (!equal) {
            guess.verdict = guess_verdict::close;
            return {};
        }
    }
    channel_joins joins = channel_joins::none;
    if (failure f = how_channels_join(first, read, joins, guess.bytes_read))
        return f;
    if (joins == channel_joins::smooth) {
        list_grey_reading(guess, dropped);
        return {};
    }
    if (joins != channel_joins::unlike && !sure_despite(dropped, guess)) {
        guess.verdict = guess_verdict::close;
        return {};
    }
    // A grey reading of the first's lines, of its header and pitch, looked at closely.
    const auto grey = [&](const size_candidate& c) {
        return is_8_bit_grey(c.format) && c.leader && c.offset == first.offset && c.stride == first.stride;
    };
    const bool grey_weighed = std::any_of(guess.candidates.begin(), guess.candidates.end(), grey) ||
                              std::any_of(dropped.begin(), dropped.end(), grey);
    if (grey_weighed)
        return {};
    if ((grey_possible || little_colour(first)) && first.kind == layout::cpi)
        return weigh_grey_reading(guess, read, false);
    // Lines whose joins tell nothing, flat at their ends, may be a grey row's thirds, as
    // where columns of grey swatches go together a third of a row apart as a colour
    // picture's lines do.
    if (first.kind == layout::cli && joins == channel_joins::none)
        return weigh_grey_reading(guess, read, true);
    return {};
}

}  // namespace rgbconv
