#pragma once
// Whether a candidate's rows may end in padding: a narrower picture's lines, each padded
// with zeros to an aligned length, read as packed rows of a wider one. Every row looked
// at then ends in zero bytes, fewer than the alignment, after bytes that are not all
// zero in some row. A picture whose rows end in a black margin of a few pixels reads
// alike, and the bytes cannot tell the two apart; a wider margin can be no padding.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// The most bytes that pad a line: to an alignment of 64, or 64 more where it is aligned.
inline constexpr std::uint64_t most_padding_bytes = 64;

// Whether the rows of `c` end in zero bytes, a pixel or more and no more than padding
// takes, in every row looked at.
failure may_end_in_padding(const size_candidate& c, const byte_reader& read, bool& padded, std::uint64_t& bytes_read);

}  // namespace rgbconv
