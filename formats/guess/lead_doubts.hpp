#pragma once
// The bytes read again where the first of a size guess leads clearly, to doubt its lead:
// readings of them that could mislead, which the sampling of neighbours cannot tell from
// the first. Any one leaves the lead unclear.

#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// Where the first of `guess`, ranked, leads clearly: beside the grey readings of its bytes
// (grey_readings.hpp, which `dropped` and `grey_possible` are for), where its rows'
// pieces are as alike as rows above each other and the narrower picture they would be
// shows its rows or a dither's (halves_alike.hpp), where a rival's rows are copies of the
// row above or its pitch a pixel off unwrapped, and by the readings of the first's own
// bytes (row_ends.hpp, line_triples.hpp, planes_together.hpp, sample_groups.hpp). A lead
// doubted is close.
failure doubt_the_lead(size_guess& guess, const std::vector<size_candidate>& dropped, bool grey_possible,
                       const byte_reader& read);

}  // namespace rgbconv
