#pragma once
// --show: the picture drawn at the terminal, in character cells of half blocks.

#include <cstdint>
#include <string_view>

#include "formats/engine/conversion.hpp"
#include "image_size.hpp"
#include "reporter.hpp"

namespace rgbconv {

// Where the picture is drawn: its width in cells, its height in lines (0: no limit, as
// where standard output is not a terminal), whether in 24-bit colour, and whether in
// shades of characters with no escapes at all (a dumb terminal, NO_COLOR).
struct screen {
    std::uint64_t columns = 80;
    std::uint64_t lines = 0;
    bool true_colour = true;
    bool shades = false;
};

// Writes a drawing on standard output: success, unless standard output could not be
// written, which is said in the system's words as for a conversion's output.
int drawn(const reporter& io, std::string_view text);

// Draws the image opened in `from`, of geometry `g`, on standard output, read band by band, with
// the size rules of a conversion; the warnings of a conversion on standard error unless
// `warn` is false. Returns the exit status.
int show_image(const reporter& io, image_input& from, const image_geometry& g, const screen& at,
               const conversion_limits& limits, bool warn = true);

}  // namespace rgbconv
