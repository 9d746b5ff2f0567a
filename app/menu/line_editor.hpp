#pragma once
// The menu at a terminal, each line read with libedit: cursor keys, the usual Emacs
// keys, a history of the lines typed in this run, and Tab completion of base names.

#include <ostream>

#include "image_size.hpp"

namespace rgbconv {

// True when both standard input and standard output are terminals.
bool at_a_terminal();

// Runs the menu dialogue on the terminal with the line editor, its texts on standard
// output exactly as without it; reasons on `err`. Returns the dialogue's exit status,
// or -1 when the line editor cannot start on this terminal (nothing has been read or
// written then).
int run_menu_with_line_editor(std::ostream& err, const conversion_limits& limits = {});

}  // namespace rgbconv
