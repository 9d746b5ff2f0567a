#pragma once
// --show: the picture drawn at the terminal, in character cells of half blocks (or of
// shades where colour is not wanted); and the pictures of --guess --show, side by side
// where the width allows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "image_size.hpp"
#include "preview.hpp"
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

drawing drawing_of(const screen& at);

// Writes a drawing on standard output: success, unless standard output could not be
// written, which is said in the system's words as for a conversion's output.
int drawn(const reporter& io, std::string_view text);

// The image opened in `from`, of geometry `g`, read band by band with the size rules of
// a conversion into a picture within `columns` cells and `lines` lines (0: any number);
// the warnings of a conversion on standard error unless `warn` is false.
result<preview> read_picture(const reporter& io, image_input& from, const image_geometry& g, std::uint64_t columns,
                             std::uint64_t lines, const conversion_limits& limits, bool warn);

// Draws the image on standard output within the screen, a line left for the prompt.
// Returns the exit status.
int show_image(const reporter& io, image_input& from, const image_geometry& g, const screen& at,
               const conversion_limits& limits, bool warn = true);

// Where each of `count` pictures is drawn so that all of them, each under its line, and
// the prompt's line fit the screen: side by side where each can have 16 columns or more
// with 2 between (the lines above all of them), else one under the other.
struct pictures_layout {
    bool side_by_side = false;
    std::uint64_t columns = 0;  // of each picture
    std::uint64_t lines = 0;    // of each picture; 0: no limit
};
pictures_layout layout_of(const screen& at, std::size_t count);

// The lines of pictures side by side, each in its `columns` cells and 2 more between,
// a picture that is missing or shorter left blank; no line ends in blanks it does not draw.
std::string side_by_side(const std::vector<std::vector<std::string>>& pictures, const std::vector<std::uint64_t>& widths,
                         std::uint64_t columns);

}  // namespace rgbconv
