#pragma once
// The command line's names of layouts: the name that -t and a prefix give, and the
// lists of names and extensions that its help and usage errors show, all read from
// the layouts' records.

#include <optional>
#include <string>
#include <vector>

#include "formats/layouts.hpp"

namespace rgbconv {

// "a, b, c or d": the words as a list, `last` before the last one.
std::string listed(const std::vector<std::string>& words, const char* last);

// The layout of a record's name: "cpi" the pixel interleave; nothing for another word.
std::optional<layout> layout_named(const std::string& name);

// Whether a layout's image is one file, which a prefix can name, and "-" be: "cpi:-".
bool has_a_prefix(const layout_record& record);

// ".rgb, .r .g .b, .cpi, .cli, .bmp or .ppm"
std::string known_extensions();

// "rgb, planes, cpi, cli, bmp or ppm"; with `last` ", ": "rgb, planes, cpi, cli, bmp, ppm".
std::string layout_names(const char* last = " or ");

// "rgb:-, cpi:-, cli:-, bmp:- or ppm:-": standard input or output in each layout of one file.
std::string standard_stream_forms();

}  // namespace rgbconv
