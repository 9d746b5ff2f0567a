#pragma once
// Whether a candidate's rows wrap another's: read with a pitch a pixel off the true one,
// each row holds the end of one of the picture's rows and the start of the next, joined
// at a column that moves a pixel a row, a seam slanting across the picture. Where the
// picture's strokes slant as the seam does (grass, hatching), the wrong pitch lines them
// up and reads smoother than the true one; only the seam tells them apart. It lies
// where the other candidate's rows begin.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether the rows of `c` change far more, from a pixel to the next, where the rows of
// `other` begin within them than beside: both pixel interleaved, of one format, their
// lines' starts a whole number of pixels apart.
failure wraps_rows_of(const size_candidate& c, const size_candidate& other, const byte_reader& read, bool& wraps,
                      std::uint64_t& bytes_read);

}  // namespace rgbconv
