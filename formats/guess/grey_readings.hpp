#pragma once
// The bytes of a planar or line-interleaved colour picture read as one grey picture,
// three times as tall or as wide: the same bytes, its samples' neighbours the same,
// only its channels' going together taken for chance. The size guess weighs both.

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether `c` reads the planes or lines of `first`, a planar or line-interleaved rgb24
// candidate, as one grey picture of 8-bit samples.
bool is_channels_as_grey(const size_candidate& c, const size_candidate& first);

// Drops each grey candidate of `guess`, looked at closely, that reads the bytes of a
// colour one that shows rows and is as smooth or smoother: no other picture, only the
// same one less well explained.
void drop_grey_readings_of_colour(size_guess& guess);

}  // namespace rgbconv
