#pragma once
// The menu dialogue: the menu loop over any input and output stream. main binds it to
// the console; tests and the fuzzer drive it with streams of their own.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>

#include "formats/image_files.hpp"

namespace rgbconv {

struct dialogue_limits {
    // Largest image (3 * width * height) that a conversion accepts.
    std::uint64_t max_image_bytes = std::numeric_limits<std::int32_t>::max();
    // The planar samples a conversion moves at a time.
    std::size_t band_bytes = default_band_bytes;
};

// Runs the menu until the user chooses 0 or the input ends: the dialogue's texts on
// `out`, and after each failure message one line on `err` that says why, as
// "rgbconv: NAME: reason", with any warnings. Returns the exit status: 1 if a failure
// message was printed, the input ended inside a conversion's questions or `out`
// could not be written, otherwise 0.
int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err, const dialogue_limits& limits = {});

}  // namespace rgbconv
