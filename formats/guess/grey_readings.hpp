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

// Whether the first of `guess`, ranked, still leads clearly beside the grey readings of
// its bytes, `dropped` or not weighed, or a grey first beside the colour lines it may be.
// The channels of a line-interleaved first that join unlike, as a colour picture's do,
// are no grey row; lines that join as smoothly as a grey picture goes on may be one, and
// its grey reading is listed. Where no grey format was weighed and its pixels' bytes may
// be grey (`grey_possible`), as where a picture of a few flat areas hides its grey, or
// its pixels show little colour (size_verdict.hpp), the
// grey pictures whose pixels or rows of three samples a pixel-interleaved first reads are
// looked at as closely: one not much rougher is listed, and the lead is not clear; so are
// those of a line-interleaved first whose joins tell nothing, each row's lines side by
// side or each line a row, their shape weighed. A grey first whose rows are a colour
// picture's lines side by side, joined unlike, is not clear.
failure judge_grey_readings(size_guess& guess, const std::vector<size_candidate>& dropped, bool grey_possible,
                            const byte_reader& read);

}  // namespace rgbconv
