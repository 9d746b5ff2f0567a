#pragma once
// The verdict of a size guess on its ranked candidates (size_guess.hpp), apart from the
// ranking.

#include <cstddef>

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// The evidence of rows a sure lead needs, in standard errors.
inline constexpr double sure_lead_evidence = 6;

// The share of a first's sampled pixels whose channels differ below which it shows little
// colour, as black text on white: how bytes of little colour group into pixels shows
// little, so that another reading of its rows, their bytes grouped otherwise, is a rival
// unless far rougher, and its bytes read as grey are weighed. Where the channels differ,
// their going together tells the grouping.
inline constexpr double least_coloured = 0.5;

// The verdict of `guess`, whose first `looked_at` candidates were looked at closely and
// are ranked.
guess_verdict verdict_of(const size_guess& guess, std::size_t looked_at);

}  // namespace rgbconv
