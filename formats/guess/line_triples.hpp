#pragma once
// Whether a line-interleaved or planar candidate's rows go in threes: each three nearly
// alike and unlike the three before, as where the lines of a grey picture (or nearly
// grey) are read otherwise: in line interleave, a picture three times as wide whose
// lines are each read as a row of three channels; in planar, a line-interleaved picture
// whose lines are read as rows of a plane. A picture's own rows are as like the row above
// wherever they lie.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether the rows of `c`, line interleaved or planar, change far more at every third
// row than between.
failure rows_in_threes(const size_candidate& c, const byte_reader& read, bool& in_threes, std::uint64_t& bytes_read);

// Whether the three lines of a row of `c`, line interleaved and sampled without colour,
// differ in some of a few runs of rows next to each other. A grey picture stored so has
// them equal in every row; the rows of a planar picture read as the lines of one are
// equal only where they repeat, as in pixel art drawn at four times its size, whose
// groups of rows the rows sampled may all fall in.
failure lines_unlike_elsewhere(const size_candidate& c, const byte_reader& read, bool& unlike, std::uint64_t& bytes_read);

}  // namespace rgbconv
