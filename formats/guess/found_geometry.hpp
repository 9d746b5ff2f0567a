#pragma once
// The candidates of a raw file whose lines the bytes show padded, after a header, or as
// several pictures back to back (pitch_guess.hpp), added to a size guess's.

#include <cstdint>
#include <span>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/given_model.hpp"
#include "formats/guess/size_guess.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

// Adds to `guess` the candidates of the pitch that the bytes of a file of `file_bytes` of
// one of `kinds` show, where it pads its lines, follows a header or holds several
// pictures, and takes away those it shows wrong: the padding read as pixels, the header
// as lines, equal pictures as one. Counts the bytes it reads in `bytes_read`. Where a
// stride or an offset is `given`, the lines are those of the stride given, or from the
// header given (given_model.hpp pitches_weighed), in the sample format given; what was
// given leaves nothing open.
failure add_found_geometry(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                           size_guess& guess, std::uint64_t& bytes_read, const given_model& given = {});

}  // namespace rgbconv
