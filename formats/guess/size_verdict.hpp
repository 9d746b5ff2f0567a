#pragma once
// The verdict of a size guess on its ranked candidates (size_guess.hpp), apart from the
// ranking.

#include <cstddef>

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// The evidence of rows a sure lead needs, in standard errors.
inline constexpr double sure_lead_evidence = 6;

// Whether under half of a candidate's sampled pixels have channels that differ.
inline bool mostly_grey(const size_candidate& c)
{
    constexpr double least_coloured = 0.5;
    return c.coloured < least_coloured;
}

// Whether a first shows little colour, as black text on white read in another format
// does: mostly grey, but not wholly. How bytes of little colour group into pixels shows
// little, so that another reading of its rows, their bytes grouped otherwise, is a rival
// unless far rougher, and its bytes read as grey are weighed. Where the channels differ,
// their going together tells the grouping; a colour first whose pixels are all grey is
// rather a grey picture stored as colour, whose grey reading, each sample three times
// over, is no picture.
inline bool little_colour(const size_candidate& c)
{
    return mostly_grey(c) && (c.coloured > 0 || format_of(c).grey());
}

// The verdict of `guess`, whose first `looked_at` candidates were looked at closely and
// are ranked.
guess_verdict verdict_of(const size_guess& guess, std::size_t looked_at);

}  // namespace rgbconv
