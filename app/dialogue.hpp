#pragma once
// The menu dialogue: the menu loop over any input and output stream. main binds it to
// the console; tests and the fuzzer drive it with streams of their own.

#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>

namespace rgbconv {

struct dialogue_limits {
    // Largest working image (3 * width * height) that a conversion may allocate.
    std::int64_t max_image_bytes = std::numeric_limits<std::int32_t>::max();
};

// Runs the menu until the user chooses 0 or the input ends. Returns the exit status:
// 1 if a failure message was printed or the input ended inside a conversion's
// questions, otherwise 0.
int run_dialogue(std::istream& in, std::ostream& out, const dialogue_limits& limits = {});

}  // namespace rgbconv
