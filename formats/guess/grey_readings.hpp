#pragma once
// The bytes of a planar or line-interleaved colour picture read as one grey picture,
// three times as tall or as wide, or with rows of a plane side by side: the same bytes,
// its samples' neighbours the same, only its channels' going together taken for chance.
// The size guess weighs both, and takes the grey one only where it is smoother by more
// than a little: a grey picture's thirds or a grey row's thirds, read as channels,
// seldom go together.

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether `c` reads the planes or lines of `first`, a planar or line-interleaved rgb24
// candidate, as one grey picture of 8-bit samples: of the same pixels three times, each
// of its rows one or more whole rows of a plane or lines of a row.
bool is_channels_as_grey(const size_candidate& c, const size_candidate& first);

// Drops each grey candidate of `guess`, looked at closely, that reads the bytes of a
// colour one, looked at closely, that shows rows and is rougher by a tenth at most:
// no other picture, only the same one less well explained. Gives how many it dropped.
std::size_t drop_grey_readings_of_colour(size_guess& guess);

}  // namespace rgbconv
