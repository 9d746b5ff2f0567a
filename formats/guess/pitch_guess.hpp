#pragma once
// The row pitch of a raw file from its bytes, whatever its pixels: bytes one pitch apart
// lie above each other and are alike, more alike than bytes a few more or fewer apart.
// From the pitch follow the header (the file ends with a whole line, so the bytes before
// the first are the length modulo the pitch), the padding (bytes at the end of every
// line that never change), and whether the lines are two or more pictures back to back
// (the pictures' bytes equal, or an edge across the whole width between them).

#include <cstdint>
#include <array>
#include <cstddef>
#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/result.hpp"

namespace rgbconv {

struct row_pitch {
    std::uint64_t stride = 0;  // bytes from a line to the next
    std::uint64_t start = 0;   // where the first line begins: the header's length
    // The bytes at the end of every line read that hold one value in all of them, and
    // whether the bytes before them change: then they are padding, not a flat margin.
    std::uint64_t constant_tail = 0;
    bool tail_ends = false;
    bool tail_zero = false;     // the tail's bytes are zero, as padding mostly is
    bool head_changes = false;  // a byte of the first 8 of a line changes: no flat margin
    // Where a common header's length longer than `start` fits the pitch and the bytes
    // before it are flat, whether a picture's first lines or a header cannot be told.
    bool header_unsure = false;
    double to_median = 0;  // the difference of bytes a pitch apart to that of most others
};

// The most pitches a guess weighs: where a picture is mostly flat, bytes far along a
// line may be more alike than those above each other.
inline constexpr std::size_t most_pitches = 3;

struct pitch_guess {
    std::vector<row_pitch> pitches;  // those that stand out, likeliest first
    failure failed;
    std::uint64_t bytes_read = 0;
};

// The pitch of a file of `file_bytes` read through `read` (its file 0), looked for between
// shortest_pitch and longest_pitch bytes.
pitch_guess find_row_pitch(std::uint64_t file_bytes, const byte_reader& read);

inline constexpr std::uint64_t shortest_pitch = 64;

// The lengths of headers of raw files that are common: of framebuffer dumps, of a BMP's
// headers, of a sector or a page.
inline constexpr std::array<std::uint64_t, 10> common_headers = {12, 16, 32, 54, 64, 128, 256, 512, 1024, 4096};
inline constexpr std::uint64_t longest_pitch = 16384;

// The most padding at the end of a line: a line is padded to at most a multiple of 64
// bytes (guess_wording.hpp padded_line_most).
inline constexpr std::uint64_t most_padding = 63;

// How `lines` lines of `stride` bytes from `start`, each `line_bytes` of pixels, fall
// into pictures: `frames` of
// lines / frames each; `equal` where every picture's bytes read are the first's, so
// that they are pictures, not one picture, whatever the rest says.
struct frames_found {
    std::uint64_t frames = 1;
    bool equal = false;
    failure failed;
    std::uint64_t bytes_read = 0;
};
frames_found find_frames(std::uint64_t start, std::uint64_t stride, std::uint64_t line_bytes, std::uint64_t lines,
                         const byte_reader& read);

}  // namespace rgbconv
