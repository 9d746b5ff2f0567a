#pragma once
// What Tab completes at a name prompt: the base names of the files a row can read.

#include <string>
#include <vector>

#include "formats/layouts.hpp"

namespace rgbconv {

// The names that complete `typed` at the name prompt of a row that reads `kind`, each
// whole, its folder part included, sorted: the base names of the files in typed's
// folder that begin with the rest of typed and hold the layout (for the plane files,
// all three of NAME.r, NAME.g, NAME.b), and the folders, each with a '/' after it.
// Names that begin with a point are left out unless typed's last part begins with one,
// and names with white space always: the menu would read them as several words.
std::vector<std::string> base_name_completions(layout kind, const std::string& typed);

// The longest beginning that all the names share.
std::string common_beginning(const std::vector<std::string>& names);

}  // namespace rgbconv
