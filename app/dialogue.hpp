#pragma once
// The menu dialogue: the menu loop over any input and output stream. main binds it to
// the console; tests and the fuzzer drive it with streams of their own.

#include <istream>
#include <ostream>

#include "image_size.hpp"

namespace rgbconv {

// Runs the menu until the user chooses 0 or the input ends: the dialogue's texts on
// `out`, and after each failure message one line on `err` that says why, as
// "rgbconv: NAME: reason", with any warnings. Returns the exit status: 1 if a failure
// message was printed, the input ended inside a conversion's questions or `out`
// could not be written (which it also says on `err`), otherwise 0.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const conversion_limits& limits = {});

}  // namespace rgbconv
