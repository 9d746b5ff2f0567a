// The size guess: the candidates a length fits, judged by their sampled neighbours and
// ranked (size_guess.hpp).

#include "formats/guess/size_guess.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "formats/guess/format_guess.hpp"
#include "formats/guess/found_geometry.hpp"
#include "formats/guess/frame_seams.hpp"
#include "formats/guess/given_model.hpp"
#include "formats/guess/lead_doubts.hpp"
#include "formats/guess/grey_readings.hpp"
#include "formats/guess/guess_sampling.hpp"
#include "formats/guess/size_verdict.hpp"
#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

// A first look at a candidate counts its rows as shown on weaker evidence than a closer
// one, so that the likely ones are not lost before they are looked at closely.
constexpr double loose_sureness = 1.5;
constexpr double sureness = 4;

// How many times the picture's ratio of width to height, or its inverse, doubles 1.
double elongation(const size_candidate& c)
{
    return std::abs(std::log2(static_cast<double>(c.width) / static_cast<double>(c.height)));
}

}  // namespace

// Pictures far wider than tall, or the reverse, are rarer: 15% rougher for each
// doubling of the ratio, and more for a picture of a few rows or columns.
double rarity(const size_candidate& c)
{
    const double fewest = static_cast<double>(std::min(c.width, c.height));
    return (1 + 0.15 * elongation(c)) * (fewest > 1 ? 1 + 1 / (fewest - 1) : 2);
}

namespace {

// The shortest period, in columns, after which the rows looked at for repeats repeat
// themselves better than the row above is like them, and far better than a sample is
// like its left neighbour; 0 where they do not, and in a picture flat along its rows.
std::uint64_t period_of(const neighbour_sums& sums)
{
    const auto mean = [&](std::size_t d) { return sums.repeat[d] / static_cast<double>(sums.repeat_samples[d]); };
    if (sums.repeat_samples[1] == 0 || !(mean(1) > 0))
        return 0;
    for (std::size_t d = 2; d <= longest_repeat && sums.repeat_samples[d] != 0; ++d)
        if (mean(d) <= mean(0) && mean(d) <= 0.5 * mean(1))
            return d;
    return 0;
}

// How likely the sums make the candidate. Its rows show when a sample is clearly more
// like the one above it than like those above left and right: by a percent at least,
// and `sureness` standard errors. A picture 3 pixels wide has one column to look at,
// too little to tell, and one whose rows are nearly all copies of the row above is
// flat from row to row. Then the smoother the picture, to the left and above, and the
// more its channels change together from one row to the next, the likelier.
void judge(const neighbour_sums& sums, double sureness, size_candidate& candidate)
{
    candidate.shows_rows = false;
    candidate.roughness = HUGE_VAL;
    candidate.period = 0;
    candidate.copies = 0;
    candidate.coloured = 0;
    if (sums.pixels == 0)
        return;
    const double n = static_cast<double>(sums.pixels);
    const double mean_dip = sums.dip / n;
    const double spread = std::sqrt(std::max(0.0, sums.dip_squares / n - mean_dip * mean_dip));
    const double copies = sums.runs ? static_cast<double>(sums.copied_runs) / static_cast<double>(sums.runs) : 0;
    const bool dips = mean_dip < -0.01 * sums.shifted / n && mean_dip * std::sqrt(n) < -sureness * spread;
    candidate.shows_rows = dips && candidate.width > 3 && !sums.one_line && copies < 0.9;
    candidate.row_evidence = spread > 0 ? -mean_dip * std::sqrt(n) / spread : 0;
    candidate.copies = copies;
    candidate.coloured = static_cast<double>(sums.coloured_pixels) / n;
    // How the changes of each channel and the next go together, in the mean.
    const std::size_t channels = sums.channels;
    const double pairs = static_cast<double>(channels);
    double coherence = 0;
    for (std::size_t k = 0; k < channels; ++k) {
        const double squares = sums.change_squares[k] * sums.change_squares[(k + 1) % channels];
        coherence += squares > 0 ? sums.change_products[k] / std::sqrt(squares) / pairs : 1.0 / pairs;
    }
    // A line has neighbours one way only, counted as if the other way were alike.
    const double unlike = sums.one_line ? 2 * sums.left : sums.above + sums.left;
    const double samples = static_cast<double>(channels) * n;
    candidate.roughness = unlike / samples * (2 - coherence) * copies_weight(copies) * rarity(candidate);
    candidate.period = period_of(sums);
}

bool squarer(const size_candidate& a, const size_candidate& b)
{
    return elongation(a) < elongation(b);
}


// How unlikely a candidate is: its roughness, and more where its rows do not show. A
// picture whose rows do not show clearly, as a small or noisy one, can still be the
// likeliest, when the others are much rougher.
double unlikelihood(const size_candidate& c)
{
    if (c.beside_pitch)  // a check of the pitch beside it, which the bytes showed likelier
        return c.shows_rows ? 2 * c.roughness : HUGE_VAL;
    return c.shows_rows ? c.roughness : 1.5 * c.roughness;
}

bool likelier(const size_candidate& a, const size_candidate& b)
{
    if (unlikelihood(a) != unlikelihood(b))
        return unlikelihood(a) < unlikelihood(b);
    return squarer(a, b);
}

constexpr std::size_t leaders_looked_at = 24;
// The most rows side by side of the first whose narrower widths are looked at closely.
constexpr std::uint64_t most_rows_side_by_side = 8;
constexpr std::size_t lines_looked_at = 6;  // a row and a column in each of three layouts
constexpr std::uint64_t bytes_read_a_pixel = 2 * rgb24.pixel_bytes();  // its samples and those above
constexpr std::uint64_t closer_look = guess_read_budget / 2 / bytes_read_a_pixel / (leaders_looked_at + lines_looked_at);

// A close look also sums the repeats along the rows.
failure score(size_candidate& candidate, std::uint64_t target, extent_reader& reader, double sureness = rgbconv::sureness)
{
    const std::optional<image_geometry> g = make_geometry(static_cast<std::int64_t>(candidate.width),
                                                          static_cast<std::int64_t>(candidate.height));
    neighbour_sums sums;
    if (failure f = sum_neighbours({*g, candidate.kind, candidate.format, candidate.offset, candidate.stride}, target, reader,
                                   sums, sureness == rgbconv::sureness))
        return f;
    judge(sums, sureness, candidate);
    return {};
}

// Whether `narrower` is smoother than every candidate looked at that shows rows, but
// its multiples: taken first, it leaves none smoother after it.
bool smoothest_but_its_multiples(const size_candidate& narrower, const size_guess& guess, std::size_t looked_at)
{
    for (std::size_t i = 0; i < looked_at; ++i) {
        const size_candidate& c = guess.candidates[i];
        if (c.shows_rows && !c.beside_pitch && !c.unsure && !is_rows_side_by_side(c, narrower) && c.roughness < narrower.roughness)
            return false;
    }
    return true;
}

// Ranks the first `looked_at` candidates, which were looked at closely, and gives the
// verdict. Where the first shows rows, the order is then the one to show: the first;
// the others that show rows, with the first's rows side by side after them; the rest
// squarer first, as nothing tells them apart, and lines last.
void rank(size_guess& guess, std::size_t looked_at)
{
    std::vector<size_candidate>& ranked = guess.candidates;
    const auto leaders_end = ranked.begin() + static_cast<std::ptrdiff_t>(looked_at);
    std::stable_sort(ranked.begin(), leaders_end, likelier);
    // A width that cuts the pattern its layout's rows repeat goes after the rest.
    std::vector<bool> cuts(looked_at);
    for (std::size_t i = 0; i < looked_at; ++i)
        cuts[i] = narrower_than_its_pattern(ranked[i], guess);
    std::vector<size_candidate> whole, cut;
    for (std::size_t i = 0; i < looked_at; ++i)
        (cuts[i] ? cut : whole).push_back(ranked[i]);
    std::copy(cut.begin(), cut.end(), std::copy(whole.begin(), whole.end(), ranked.begin()));
    // Where rows show in a width and in a multiple of it, the narrower is the picture
    // and the wider its rows side by side, unless it is much rougher, or its rows show
    // on far less evidence: rows side by side show less than the rows they are.
    for (std::size_t i = 1; i < looked_at; ++i)
        if (is_rows_side_by_side(ranked[0], ranked[i]) && ranked[i].roughness < clear_lead * ranked[0].roughness &&
            2 * ranked[i].row_evidence >= ranked[0].row_evidence && smoothest_but_its_multiples(ranked[i], guess, looked_at)) {
            const auto narrower = ranked.begin() + static_cast<std::ptrdiff_t>(i);
            std::rotate(ranked.begin(), narrower, narrower + 1);
        }
    // Lines found after a header or padded go after packed lines of their model whose
    // rows show on more than twice the evidence: a smooth picture's diagonals are about
    // as alike as its columns, and a pitch a pixel off a line shows them.
    const auto packed = [](const size_candidate& c) { return c.offset == 0 && c.stride == 0 && c.frames == 1; };
    if (ranked[0].offset != 0 || ranked[0].stride != 0)
        for (std::size_t i = 1; i < looked_at; ++i)
            if (packed(ranked[i]) && !ranked[i].found && ranked[i].shows_rows && ranked[i].kind == ranked[0].kind &&
                ranked[i].format == ranked[0].format && ranked[i].row_evidence > 2 * ranked[0].row_evidence) {
                std::rotate(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(i),
                            ranked.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                break;
            }
    // Pictures back to back that the bytes show go before the one picture of them all.
    for (std::size_t i = 1; i < looked_at; ++i)
        for (std::size_t j = 0; j < i && ranked[i].frames > 1; ++j)
            if (same_model(ranked[j], ranked[i]) && ranked[j].frames == 1 && ranked[j].width == ranked[i].width &&
                ranked[j].height == ranked[i].height * ranked[i].frames) {
                const auto stacked = ranked.begin() + static_cast<std::ptrdiff_t>(j);
                std::rotate(stacked, ranked.begin() + static_cast<std::ptrdiff_t>(i), ranked.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                break;
            }
    guess.verdict = verdict_of(guess, looked_at);
    const size_candidate best = ranked.front();
    // The candidates that show rows, looked at closely, are listed by their roughness;
    // after them the first's rows side by side or its pictures as one, then the other
    // pitches' by their evidence.
    const auto place = [&](const size_candidate& c) {
        if (c.shows_rows && c.leader && !narrower_than_its_pattern(c, guess))
            return is_rows_side_by_side(c, best) || is_pictures_stacked(c, best) ? 1 : c.beside_pitch ? 2 : 0;
        return one_line(c) ? 4 : 3;
    };
    if (best.shows_rows)
        std::stable_sort(ranked.begin() + 1, ranked.end(), [&](const size_candidate& a, const size_candidate& b) {
            const int place_a = place(a), place_b = place(b);
            if (place_a != place_b)
                return place_a < place_b;
            if (place_a == 0)
                return a.roughness < b.roughness;
            if (place_a == 2)
                return a.row_evidence > b.row_evidence;
            return place_a >= 3 && squarer(a, b);
        });
}

// The candidates of one layout of `guess` alone, ranked again.
size_guess ranked_in_layout(const size_guess& guess, layout kind)
{
    size_guess of_one = guess;
    of_one.in_each_layout.clear();
    std::vector<size_candidate>& candidates = of_one.candidates;
    std::erase_if(candidates, [&](const size_candidate& c) { return c.kind != kind; });
    if (candidates.empty() || guess.failed)
        return of_one;
    const auto leaders_end = std::stable_partition(candidates.begin(), candidates.end(),
                                                   [](const size_candidate& c) { return c.leader; });
    rank(of_one, static_cast<std::size_t>(leaders_end - candidates.begin()));
    return of_one;
}

}  // namespace

void judge_closely(const neighbour_sums& sums, size_candidate& candidate)
{
    judge(sums, sureness, candidate);
}

size_guess guess_size(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                      const given_model& given)
{
    // A header given is skipped: the bytes after it are guessed as a file of their own,
    // which the lines of every candidate begin.
    if (given.header() != 0) {
        const std::uint64_t header = given.header();
        const byte_reader after_header = [&read, header](std::size_t file, std::uint64_t offset, unsigned char* to,
                                                         std::size_t size) { return read(file, header + offset, to, size); };
        given_model of_the_rest = given;
        of_the_rest.offset = 0;
        return guess_size(header < file_bytes ? file_bytes - header : 0, kinds, after_header, of_the_rest);
    }
    size_guess guess;
    const std::optional<std::uint64_t> pixels = kinds.empty() ? std::nullopt : pixels_in_file(file_bytes, kinds.front());
    if (pixels && *pixels > most_pixels_guessed) {
        guess.verdict = guess_verdict::too_large;
        return guess;
    }
    if (pixels)
        for (const fitting_size size : fitting_sizes(*pixels))
            for (const layout kind : kinds)
                guess.candidates.push_back({size.width, size.height, kind});
    std::uint64_t bytes_read = 0;
    bool grey_possible = false;
    // A file of more bytes than the most pixels of rgb24 is of too many pixels in any
    // format that the bytes could suggest, for a guess as for a conversion.
    if (std::find(kinds.begin(), kinds.end(), layout::cpi) != kinds.end() && file_bytes <= 3 * most_pixels_guessed) {
        suggested_formats suggested;
        if (!given.format)
            suggested = formats_to_weigh(file_bytes, read);
        if ((guess.failed = suggested.failed))
            return guess;
        bytes_read = suggested.bytes_read;
        grey_possible = suggested.grey_possible && suggested.formats.empty();
        for (const sample_format* format : formats_weighed(suggested.formats, given)) {
            // A format given is weighed only where the file is a whole number of its pixels.
            if (given.format && file_bytes % format->pixel_bytes() != 0)
                continue;
            const std::uint64_t of_format = file_bytes / format->pixel_bytes();
            if (of_format <= most_pixels_guessed)
                for (const fitting_size size : fitting_sizes(of_format))
                    guess.candidates.push_back({.width = size.width, .height = size.height, .kind = layout::cpi, .format = format});
        }
    }
    if (file_bytes <= 3 * most_pixels_guessed)
        if ((guess.failed = add_found_geometry(file_bytes, kinds, read, guess, bytes_read, given)))
            return guess;
    // The verdict is judged among the candidates of the model given alone; a frame given
    // also among the pictures back to back that the candidates' seams show.
    given_model but_the_frame = given;
    but_the_frame.frame.reset();
    keep_agreeing(guess.candidates, but_the_frame);
    if (guess.candidates.empty())
        return guess;

    // A first look at every candidate within half the budget, then a closer one at those
    // that lead and at the lines.
    extent_reader reader(read, extent_reader::narrow_gap);
    const std::uint64_t first_look =
        std::clamp<std::uint64_t>(guess_read_budget / 2 / bytes_read_a_pixel / guess.candidates.size(), 64, 512);
    for (size_candidate& candidate : guess.candidates)
        if ((guess.failed = score(candidate, first_look, reader, loose_sureness)))
            return guess;
    std::stable_sort(guess.candidates.begin(), guess.candidates.end(), likelier);
    // The candidates of lines the bytes show are leaders wherever the first look ranks them.
    for (std::size_t i = 0; i < guess.candidates.size(); ++i)
        guess.candidates[i].leader = i < leaders_looked_at || guess.candidates[i].found;
    const std::size_t leaders = static_cast<std::size_t>(
        std::stable_partition(guess.candidates.begin(), guess.candidates.end(), [](const size_candidate& c) { return c.leader; }) -
        guess.candidates.begin());
    for (std::size_t i = 0; i < guess.candidates.size(); ++i) {
        if (i < leaders || one_line(guess.candidates[i]))
            if ((guess.failed = score(guess.candidates[i], closer_look, reader)))
                return guess;
    }
    rank(guess, leaders);
    // The first of each layout and format may be rows side by side of a narrower width
    // that the first look missed, as one whose sampled rows all fell on white: those are
    // looked at closely too.
    std::size_t looked_at = leaders;
    std::vector<size_candidate> firsts;
    for (std::size_t i = 0; i < leaders; ++i)
        if (std::none_of(firsts.begin(), firsts.end(), [&](const size_candidate& f) {
                return f.kind == guess.candidates[i].kind && f.format == guess.candidates[i].format;
            }))
            firsts.push_back(guess.candidates[i]);
    for (size_candidate& c : guess.candidates) {
        const bool divides = std::any_of(firsts.begin(), firsts.end(), [&](const size_candidate& first) {
            return c.kind == first.kind && c.format == first.format && c.width < first.width &&
                   first.width % c.width == 0 && first.width / c.width <= most_rows_side_by_side;
        });
        if (c.leader || !divides)
            continue;
        c.leader = true;
        ++looked_at;
        if ((guess.failed = score(c, closer_look, reader)))
            return guess;
    }
    // Any of them may be pictures back to back, before it is ranked for good.
    std::stable_partition(guess.candidates.begin(), guess.candidates.end(), [](const size_candidate& c) { return c.leader; });
    if ((guess.failed = add_frames_seen(guess.candidates, looked_at, read, guess.bytes_read)))
        return guess;
    if (given.frame) {
        // Pictures back to back, as the frame given says: the one picture is not.
        keep_agreeing(guess.candidates, given);
        for (size_candidate& c : guess.candidates)
            c.may_be_frames = false;
        looked_at = static_cast<std::size_t>(std::count_if(guess.candidates.begin(), guess.candidates.end(),
                                                           [](const size_candidate& c) { return c.leader; }));
        if (guess.candidates.empty()) {
            guess.bytes_read += bytes_read + reader.bytes_read();
            return guess;
        }
    }
    rank(guess, looked_at);
    const std::vector<size_candidate> dropped = drop_grey_readings_of_colour(guess);
    if (!dropped.empty()) {
        std::stable_partition(guess.candidates.begin(), guess.candidates.end(), [](const size_candidate& c) { return c.leader; });
        rank(guess, looked_at - dropped.size());
    }
    guess.bytes_read += bytes_read + reader.bytes_read();
    if ((guess.failed = doubt_the_lead(guess, dropped, grey_possible, read)))
        return guess;
    if (kinds.size() == 1)
        guess.in_each_layout.push_back({kinds.front(), guess.verdict});
    else
        for (const layout kind : kinds) {
            size_guess of_one = ranked_in_layout(guess, kind);
            if (of_one.candidates.empty())
                continue;
            of_one.bytes_read = 0;
            if ((guess.failed = doubt_the_lead(of_one, dropped, grey_possible, read)))
                return guess;
            guess.bytes_read += of_one.bytes_read;
            guess.in_each_layout.push_back({kind, of_one.verdict});
        }
    return guess;
}

size_guess in_layout(const size_guess& guess, layout kind)
{
    size_guess of_one = ranked_in_layout(guess, kind);
    for (const size_guess::layout_verdict& judged : guess.in_each_layout)
        if (judged.kind == kind)
            of_one.verdict = judged.verdict;
    return of_one;
}

size_guess compare_sizes(std::vector<size_candidate> candidates, const byte_reader& read)
{
    size_guess guess;
    guess.candidates = std::move(candidates);
    if (guess.candidates.empty())
        return guess;
    extent_reader reader(read, extent_reader::page_gap);
    for (size_candidate& candidate : guess.candidates) {
        candidate.leader = true;
        if ((guess.failed = score(candidate, closer_look, reader)))
            return guess;
    }
    rank(guess, guess.candidates.size());
    guess.bytes_read = reader.bytes_read();
    return guess;
}

}  // namespace rgbconv
