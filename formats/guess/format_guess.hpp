#pragma once
// The sample formats other than rgb24 that a raw file of one layout may hold, from how
// its bytes repeat: a byte in every four that never changes is the alpha or the padding
// of a four-byte pixel (255 alpha, anything else padding), and its place tells rgba from
// argb; bytes in every other place that change far less than those between them are
// the high bytes of 16-bit samples, which byte of the two tells their order; 16-bit
// words whose 5-, 6- and 5-bit fields change little from a pixel to the next are
// packed rgb565 (rgb555 where the top bit never changes), in the byte order that makes
// them smooth; bytes with no period of 2, 3 or 4, each like its neighbour, are one
// channel of 8-bit grey (byte_statistics.hpp). The size guess weighs each format found
// as pixel interleaved beside rgb24; red and blue trade places without a trace, so the
// conventional order is weighed (rgba, not bgra; rgb565le, not bgr565le) and the other
// named as its alternative.

#include <cstdint>
#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

// The formats, beside rgb24, that the bytes of a file of `file_bytes` suggest, read
// through `read` (its file 0) in a few blocks; none where they suggest none, and
// none for a file too short to tell.
struct suggested_formats {
    std::vector<const sample_format*> formats;
    // How often the bytes change shows no pixel: rgb24 read from them may be grey.
    bool grey_possible = false;
    failure failed;
    std::uint64_t bytes_read = 0;
};
suggested_formats formats_to_weigh(std::uint64_t file_bytes, const byte_reader& read);

// Where each of red, green and blue of a pixel of `format` is told apart best: its
// byte, the high byte of a 16-bit sample; of a packed format, whose fields the guess
// decodes from the word, the word's first byte.
std::uint64_t telling_byte(const sample_format& format, std::size_t channel);

// The format of the same bytes with red and blue swapped (bgra for rgba, bgr565le for
// rgb565le), which no byte tells apart; nothing for a grey format.
const sample_format* red_and_blue_swapped(const sample_format& format);

}  // namespace rgbconv
