#pragma once
// Where a line-interleaved rgb24 candidate's channels join: the last sample of a row's
// red line and the first of its green, and of its green and its blue. A colour picture's
// channels join unlike, the right edge of its red beside the left edge of its green; a
// grey picture whose rows are read as the lines goes on there as smoothly as anywhere
// else, and is then as likely as the colour one.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

enum class channel_joins {
    none,    // of no candidate of lines, or too few joins not flat either side
    smooth,  // as smoothly as its samples go on beside them
    unlike,  // as a colour picture's
};

// How the channels of `c` join, an rgb24 candidate, in `joins`.
failure how_channels_join(const size_candidate& c, const byte_reader& read, channel_joins& joins, std::uint64_t& bytes_read);

}  // namespace rgbconv
