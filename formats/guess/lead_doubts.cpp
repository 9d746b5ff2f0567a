// Doubts of a clear lead, read from the bytes again (lead_doubts.hpp).

#include "formats/guess/lead_doubts.hpp"

#include "formats/guess/grey_readings.hpp"
#include "formats/guess/halves_alike.hpp"
#include "formats/guess/line_triples.hpp"
#include "formats/guess/planes_together.hpp"
#include "formats/guess/row_ends.hpp"
#include "formats/guess/sample_groups.hpp"
#include "formats/guess/size_verdict.hpp"
#include "formats/guess/wrapped_rows.hpp"

namespace rgbconv {

namespace {

// A rival whose rows are mostly copies of the row above, as where a picture repeats its
// rows (a wall of bricks under a gradient across it): its roughness counts copies against
// it, as the channels of a grey picture read as rows make them, two rows of three. One
// whose rows do not go in threes, and which but for its copies is as smooth as the
// first, doubts it; but not one whose rows are the first's side by side.
failure rows_copied_rival(const size_guess& guess, const byte_reader& read, bool& doubted, std::uint64_t& bytes_read)
{
    const size_candidate& first = guess.candidates.front();
    const auto but_copies = [](const size_candidate& c) { return c.roughness / copies_weight(c.copies); };
    for (const size_candidate& rival : guess.candidates) {
        if (doubted)
            return {};
        if (&rival == &first || !rival.leader || !rival.shows_rows || rival.copies == 0 ||
            rival.row_evidence < sure_lead_evidence || is_rows_side_by_side(rival, first) ||
            !(but_copies(rival) <= clear_lead * but_copies(first)))
            continue;
        bool in_threes = false;
        if (failure f = rows_in_threes(rival, read, in_threes, bytes_read))
            return f;
        doubted = !in_threes;
    }
    return {};
}

// A rival of a pitch a pixel off the first's, whose rows the first's wrap, though its own
// do not wrap the first's: the first is the slanted reading (wrapped_rows.hpp).
failure pitch_rival_unwrapped(const size_guess& guess, const byte_reader& read, bool& doubted, std::uint64_t& bytes_read)
{
    const size_candidate& first = guess.candidates.front();
    const std::uint64_t pixel = line_pixel_bytes(first.kind, first.format);
    for (const size_candidate& rival : guess.candidates) {
        if (doubted)
            return {};
        const std::uint64_t a = row_step(first), b = row_step(rival);
        if (&rival == &first || !rival.leader || !rival.shows_rows || (a > b ? a - b : b - a) != pixel)
            continue;
        bool first_wraps = false, rival_wraps = false;
        if (failure f = wraps_rows_of(first, rival, read, first_wraps, bytes_read))
            return f;
        if (first_wraps)
            if (failure f = wraps_rows_of(rival, first, read, rival_wraps, bytes_read))
                return f;
        doubted = first_wraps && !rival_wraps;
    }
    return {};
}

// The readings of the first's own bytes that doubt its lead, each where: its rows may end
// in padding (row_ends.hpp); its line-interleaved or planar rows go in threes, or its
// lines without colour differ in rows not sampled (line_triples.hpp); its planes of little
// colour do not go together (planes_together.hpp); its grey samples go in twos or threes
// (sample_groups.hpp).
using lead_doubt = failure (*)(const size_candidate&, const byte_reader&, bool&, std::uint64_t&);
constexpr lead_doubt doubts_of_its_bytes[] = {may_end_in_padding, rows_in_threes, lines_unlike_elsewhere,
                                              planes_unrelated, samples_in_groups};

}  // namespace

failure doubt_the_lead(size_guess& guess, const std::vector<size_candidate>& dropped, bool grey_possible,
                       const byte_reader& read)
{
    if (failure f = judge_grey_readings(guess, dropped, grey_possible, read))
        return f;
    if (guess.verdict != guess_verdict::clear)
        return {};
    const size_candidate& first = guess.candidates.front();
    bool doubted = false;
    std::uint64_t alike_pieces = 0;
    if (failure f = pieces_alike(first, read, alike_pieces, guess.bytes_read))
        return f;
    if (alike_pieces != 0) {
        size_candidate narrower = first;
        narrower.width /= alike_pieces;
        narrower.height *= alike_pieces;
        const size_guess judged = compare_sizes({narrower}, read);
        guess.bytes_read += judged.bytes_read;
        if (judged.failed)
            return judged.failed;
        // Its rows show, or alternate far more than its diagonals do, as a dither of two
        // rows does, which side by side is smoother than in place; or it is not twice as
        // rough. Text read so is far rougher: the halves of a row of glyphs above each other.
        const size_candidate& narrow = judged.candidates.front();
        doubted = narrow.shows_rows || narrow.row_evidence < -sure_lead_evidence ||
                  narrow.roughness < 2 * first.roughness;
    }
    if (!doubted)
        if (failure f = rows_copied_rival(guess, read, doubted, guess.bytes_read))
            return f;
    if (!doubted)
        if (failure f = pitch_rival_unwrapped(guess, read, doubted, guess.bytes_read))
            return f;
    for (const lead_doubt doubt : doubts_of_its_bytes)
        if (!doubted)
            if (failure f = doubt(first, read, doubted, guess.bytes_read))
                return f;
    if (doubted)
        guess.verdict = guess_verdict::close;
    return {};
}

}  // namespace rgbconv
