// Whether the first of a size guess's ranked candidates leads clearly (size_verdict.hpp).

#include "formats/guess/size_verdict.hpp"

#include <algorithm>

namespace rgbconv {

namespace {

// A picture narrower or shorter has too few columns or rows for its lead to be sure.
constexpr std::uint64_t fewest_sides_told = 8;

bool packed(const size_candidate& c)
{
    return c.offset == 0 && c.stride == 0 && c.frames == 1;
}

// Whether the packed rows of `c`, pixel or line interleaved, are lines of `found` side by
// side, its padding with them.
bool lines_side_by_side(const size_candidate& c, const size_candidate& found)
{
    const std::uint64_t row_bytes = c.width * format_of(c).pixel_bytes();
    return (c.kind == layout::cpi || c.kind == layout::cli) && found.kind == layout::cpi && row_bytes % line_pitch(found) == 0;
}

// Whether `c` reads the rows of `first` as its own, but grouping their bytes into other
// pixels or channels: another layout or sample format whose rows are as long and begin
// where the first's do. Both show the rows alike; only how their bytes group tells them
// apart.
bool other_reading_of_its_rows(const size_candidate& c, const size_candidate& first)
{
    return (c.kind != first.kind || c.format != first.format) && c.offset == first.offset && c.frames == first.frames &&
           row_step(c) == row_step(first);
}

// Whether `c` reads the samples of a grey `first` as red, green and blue of their size:
// three neighbours as one pixel, or the rows of a grey picture as a colour one's planes
// or lines. Its colour tells it apart, and grey_readings.hpp weighs the two.
bool grey_read_as_colour(const size_candidate& c, const size_candidate& first)
{
    const sample_format& grey = format_of(first);
    const sample_format& colour = format_of(c);
    return grey.grey() && !colour.grey() && !colour.packed() && !colour.has_alpha() && colour.samples == 3 &&
           colour.sample_bytes == grey.sample_bytes;
}

// How much rougher another reading of the first's rows must be for it to lead clearly
// where the first shows little colour (size_verdict.hpp).
constexpr double other_reading_lead = 2.5;

}  // namespace

// The first of the ranked candidates leads clearly when it shows rows on sure evidence,
// is of 1000 pixels or more and 8 or more each way, no candidate of its layout repeats
// a pattern along its rows, and every other looked at closely is much rougher; a width
// that is a multiple of the first's, in its layout, is no rival, since rows side by side
// show rows too, nor is one that cuts the pattern. It cannot be told when the first
// shows no rows, when one that shows none is much smoother than the first (a flat
// picture shows rows only where its channels are read as neighbours), or when the bytes
// read as one line are smoother than the first. The first `looked_at` and the lines were
// looked at closely; where none was, the first does not lead clearly.
guess_verdict verdict_of(const size_guess& guess, std::size_t looked_at)
{
    const std::vector<size_candidate>& ranked = guess.candidates;
    const size_candidate& best = ranked[0];
    if (best.width * best.height < fewest_pixels_told)
        return guess_verdict::too_few;
    if (!best.shows_rows)
        return guess_verdict::cannot_tell;
    if (looked_at == 0 || std::min(best.width, best.height) < fewest_sides_told)
        return guess_verdict::close;
    // In a wider candidate, a repeat as long as the first's rows is rather those rows,
    // side by side, unless the first's rows are mostly copies of the row above, as a
    // tile's are.
    if (std::any_of(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(looked_at), [&](const size_candidate& c) {
            return same_model(c, best) && c.period != 0 &&
                   !(c.width > best.width && c.period == best.width && best.copies < 0.25);
        }))
        return guess_verdict::repeats;
    for (std::size_t i = 1; i < ranked.size(); ++i)
        if ((i < looked_at && !ranked[i].shows_rows && !ranked[i].beside_pitch &&
             ranked[i].roughness * clear_lead < best.roughness) ||
            (one_line(ranked[i]) && ranked[i].roughness < best.roughness))
            return guess_verdict::cannot_tell;
    // Another reading of the same rows, where the first's pixels show little colour.
    for (std::size_t i = 1; i < looked_at; ++i)
        if (little_colour(best) && other_reading_of_its_rows(ranked[i], best) &&
            !grey_read_as_colour(ranked[i], best) && !(ranked[i].roughness > other_reading_lead * best.roughness))
            return guess_verdict::close;
    // Lines whose header the bytes leave open, a check of a pitch less likely than
    // another, or lines that may be one picture or several (found here, or seen at
    // their seams);
    // or lines found after a header, padded or of several pictures, where the packed
    // lines of another size, not its rows side by side, show rows as surely and are not
    // far rougher: a slanted edge lines up a pitch too.
    if (best.unsure || best.may_be_frames || best.beside_pitch)
        return guess_verdict::close;
    if (!packed(best))
        for (std::size_t i = 1; i < looked_at; ++i)
            if (packed(ranked[i]) && !ranked[i].found && ranked[i].shows_rows &&
                ranked[i].row_evidence >= sure_lead_evidence && ranked[i].roughness < 2 * best.roughness &&
                !(ranked[i].kind == best.kind && ranked[i].format == best.format && ranked[i].width % best.width == 0) &&
                !lines_side_by_side(ranked[i], best))
                return guess_verdict::close;
    for (std::size_t i = 1; i < looked_at; ++i)
        if (same_model(ranked[i], best) && ranked[i].width == best.width && ranked[i].frames != best.frames &&
            ranked[i].shows_rows)
            return guess_verdict::close;
    // Among hundreds of candidates, one shows rows by chance now and then: a lead is
    // sure on more evidence than a candidate's rows need to show, and lines found where
    // they are not packed on twice as much.
    if (best.row_evidence < (packed(best) ? 1 : 2) * sure_lead_evidence)
        return guess_verdict::close;
    // Every other looked at closely is a rival, whether its rows show or not, but a check
    // of a pitch beside the one found, whose rows show on half the evidence or less, as a
    // slanted reading of them does: the lead is clear where each is much rougher.
    for (std::size_t i = 1; i < looked_at; ++i) {
        const size_candidate& rival = ranked[i];
        if (is_rows_side_by_side(rival, best) || narrower_than_its_pattern(rival, guess) || (rival.off_packed && packed(best)) ||
            ((rival.beside_pitch || (rival.found && !packed(rival) && rival.kind == best.kind && rival.format == best.format)) &&
             !(rival.shows_rows && 2 * rival.row_evidence >= best.row_evidence)))
            continue;
        if (!(rival.roughness > clear_lead * best.roughness))
            return guess_verdict::close;
    }
    return guess_verdict::clear;
}

}  // namespace rgbconv
