#pragma once
// The menu dialogue: the menu loop over any input and output stream. main binds it to
// the console; tests and the fuzzer drive it with streams of their own.

#include <functional>
#include <istream>
#include <ostream>

#include "formats/layouts.hpp"
#include "image_size.hpp"

namespace rgbconv {

// What the menu is asking for when it reads the next word: a line editor completes
// base names of the input's layout at a name prompt.
struct menu_question {
    enum { choice, base_name, size } asks;
    layout input = layout::rgb;  // of the row, for a base name
};
using question_listener = std::function<void(const menu_question&)>;

// Runs the menu until the user chooses 0 or the input ends: the dialogue's texts on
// `out`, and after each failure message one line on `err` that says why, as
// "rgbconv: NAME: reason", with any warnings. Before reading each answer it tells
// `asking`, when given, what it asks for. Returns the exit status: 1 if a failure
// message was printed, the input ended inside a conversion's questions or `out`
// could not be written (which it also says on `err`), otherwise 0.
int run_menu(std::istream& in, std::ostream& out, std::ostream& err, const conversion_limits& limits = {},
             const question_listener& asking = {});

}  // namespace rgbconv
