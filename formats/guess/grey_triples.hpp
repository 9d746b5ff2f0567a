#pragma once
// Whether a grey candidate's samples go in threes: each three from the start of a row
// alike, though those a sample on are not, as where a colour picture without colour,
// its red, green and blue equal in every pixel, is read as grey three times as wide.
// Where its lines are padded to a length no whole number of pixels fills, the bytes show
// no colour reading of the same rows, and the grey one's rows show as well as the
// picture's.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether the samples of `c`, of a grey format, go in threes from the start of each row
// looked at.
failure samples_in_threes(const size_candidate& c, const byte_reader& read, bool& in_threes, std::uint64_t& bytes_read);

}  // namespace rgbconv
