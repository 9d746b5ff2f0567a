#pragma once
// The images the command line's operands name.

#include <optional>
#include <string>

#include "formats/layouts.hpp"

namespace rgbconv {

// The image an operand names. A layout's name and a colon before any name give that
// layout, whatever the name's extension, and before "-" standard input or output:
// "bmp:photo.dat", "rgb:-" (any layout of one file: rgb, cpi, cli, bmp, ppm, in any
// case). Otherwise the extension names it, and an input's first bytes; nothing for
// another name, and for "-" alone.
std::optional<named_image> operand_image(const std::string& operand, bool input);

// The usage error of "-" without a layout.
std::string standard_stream_needs_a_layout(bool input);

// Whether an operand names standard input or output.
bool names_a_standard_stream(const named_image& image);

}  // namespace rgbconv
