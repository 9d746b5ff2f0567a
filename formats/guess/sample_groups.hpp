#pragma once
// Whether a grey candidate's samples go in twos or threes: each two or three from the start
// of a row alike, though those a sample on are not. A colour picture without colour, its
// red, green and blue equal in every pixel, read as grey three times as wide goes in
// threes; 16-bit samples widened from 8 bits, both bytes alike, read as 8-bit ones twice
// as wide go in twos, and other 16-bit samples show in twos as bytes at every other place
// that change far more than those between, their low bytes. Where its lines are padded to a length no whole number of pixels
// fills, or its planes are three equal pictures, the bytes show no reading of the same
// rows in the other format to weigh it against, and its rows show as well as the
// picture's. A grey candidate is one of a grey format, or planar rgb24 whose sampled
// pixels show no colour, its planes alike.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Whether the samples of `c`, of a grey format or planar without colour, go in twos or
// threes from the start of each row looked at (of its first plane).
failure samples_in_groups(const size_candidate& c, const byte_reader& read, bool& grouped, std::uint64_t& bytes_read);

}  // namespace rgbconv
