#pragma once
// What the command line says of itself: --help, its lists of layouts read from the
// layouts' records.

#include <string>

namespace rgbconv {

std::string help_text();

}  // namespace rgbconv
