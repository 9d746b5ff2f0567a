#pragma once
// What Tab completes at a name prompt: the base names of the files a row can read.

#include <cstddef>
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

// What Tab does after `typed` at the name prompt of a row that reads `kind`.
struct tab_action {
    enum { nothing, insert, list, beep } does = nothing;
    std::string inserted;             // for insert: typed after what was typed
    std::vector<std::string> listed;  // for list: the names, each without the folder typed
};

// Types the longest beginning that the completions share past `typed`; where there is
// none, a Tab `again` (the second in a row on the same line) lists them, a first one
// beeps, as does any Tab that nothing completes.
tab_action complete_name(layout kind, const std::string& typed, bool again);

// The names in columns for a screen `screen_columns` wide, each row a line: as many
// names to a row as fit, each in a column two wider than the longest.
std::string name_columns(const std::vector<std::string>& names, std::size_t screen_columns);

}  // namespace rgbconv
