#pragma once
// Whether a candidate's rows may be two or three rows of a narrower picture side by side:
// a row's halves (or thirds) as alike as the row is to the one below, as the rows of a
// picture above each other are. A picture's columns half a row apart are unlike far more.
// Rows side by side show rows too, and where the narrower picture's own rows do not show,
// as where an ordered dither alternates from a row to the next, the wider may be the
// smoother.

#include <cstdint>

#include "formats/guess/byte_reader.hpp"
#include "formats/guess/size_guess.hpp"

namespace rgbconv {

// The pieces, 2 or 3, that the rows of `c` split into as alike as rows above each other;
// 0 where they split into none. Text is alike so too, its glyphs as like the next as the
// row below: the narrower picture is a rival only where its own rows show, or alternate as
// a dither's do.
failure pieces_alike(const size_candidate& c, const byte_reader& read, std::uint64_t& alike_pieces,
                     std::uint64_t& bytes_read);

}  // namespace rgbconv
