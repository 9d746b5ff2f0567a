#pragma once
// What the command line says of itself: --help, and the layouts' names and extensions
// that its usage errors list, all read from the layouts' records.

#include <optional>
#include <string>

#include "formats/layouts.hpp"

namespace rgbconv {

std::string help_text();

// ".rgb, .r .g .b, .cpi, .cli, .bmp or .ppm"
std::string known_extensions();

// "rgb, planes, cpi, cli, bmp or ppm"
std::string layout_names();

// The layout -t names, by its record's name.
std::optional<layout> layout_named(const std::string& name);

}  // namespace rgbconv
