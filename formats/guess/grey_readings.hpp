#pragma once
// The bytes of a planar or line-interleaved colour picture read as one grey picture,
// three times as tall or as wide, or with rows of a plane side by side: the same bytes,
// its samples' neighbours the same, only its channels' going together taken for chance.
// The size guess weighs both, and takes the grey reading of planes only where it is
// much smoother, of lines where it is smoother.

#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether `c` reads the planes or lines of `first`, a planar or line-interleaved rgb24
// candidate, as one grey picture of 8-bit samples: of the same pixels three times, each
// of its rows one or more whole rows of a plane or lines of a row.
bool is_channels_as_grey(const size_candidate& c, const size_candidate& first);

// Drops each grey candidate of `guess`, looked at closely, that reads the bytes of a
// colour one, looked at closely, that shows rows and is not much rougher, planar, or
// not rougher, line interleaved:
// no other picture, only the same one less well explained. Gives those it dropped.
std::vector<size_candidate> drop_grey_readings_of_colour(size_guess& guess);

// Whether the first of `guess` can lead clearly beside the grey readings dropped from
// it: none reads its bytes near as smoothly, as a grey picture whose thirds it took for
// planes would.
bool sure_despite(const std::vector<size_candidate>& dropped, const size_guess& guess);

// The first of `guess` does not lead clearly beside a grey reading of its bytes that was
// dropped: that is listed again, among the others by its roughness.
void list_grey_reading(size_guess& guess, const std::vector<size_candidate>& dropped);

// Where the first of `guess` leads clearly in rgb24 and the bytes may be grey though
// no grey format was weighed, as in a picture of a few flat areas: the grey picture
// of 8-bit samples whose pixels of three samples, rows of three lines or thirds it
// reads, looked at as closely. Where that is not much rougher, the lead is not clear,
// and the grey reading is listed after the first, or before it where smoother.
failure weigh_grey_reading(size_guess& guess, const byte_reader& read);

}  // namespace rgbconv
