#pragma once
// Whether a tall picture may be two or three pictures back to back: the frames of a
// screen's double buffer, a terminal that scrolled, a camera's burst. Where one picture
// ends and the next begins, its last row and the next's first are unlike, far more than
// the rows beside them are; and frames of one scene are alike a frame apart, far more
// than the picture's rows half a frame apart. Where flat rows lie either side of where a
// picture would end, as where two meet in their margins, nothing shows whether they are
// two, nor that they are not. Each leaves the one tall picture unsure, whatever its rows
// show: two unrelated photographs, stacked, show rows as well as one. Where the seams
// show, the pictures are listed before the one; where only margins lie there, after it.
// But a second picture that is wholly the first scrolled, every row a copy at one scroll,
// makes two surely, as equal ones do: the one tall picture is no rival then.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

struct frames_seen {
    std::uint64_t frames = 1;  // the pictures it may be; 1 where its rows show none
    bool in_margins = false;   // or where its seams would fall in margins, which show nothing
    bool scrolled = false;     // the second of two wholly the first scrolled: two, surely
    failure failed;
    std::uint64_t bytes_read = 0;
};

// The pictures back to back that candidate `c`, one picture, may be: 2 or 3, each of 16
// rows or more.
frames_seen look_for_frames(const size_candidate& c, const byte_reader& read);

// Of the first `looked_at` candidates, those whose rows show and that may be pictures
// back to back become unsure, with their rows side by side; and the first of those
// pictures is added after them, as one more looked at, unsure too: which it is, the
// bytes leave open. It is judged as the one picture is, on the same rows.
failure add_frames_seen(std::vector<size_candidate>& candidates, std::size_t& looked_at, const byte_reader& read,
                        std::uint64_t& bytes_read);

}  // namespace rgbconv
