#pragma once
// The size of a raw input from its bytes, on the command line: --guess FILE, -s auto,
// and the size a usage error suggests.

#include <optional>
#include <string>

#include "formats/engine/conversion.hpp"
#include "formats/guess/given_model.hpp"
#include "image_size.hpp"
#include "reporter.hpp"

namespace rgbconv {

struct screen;

// --guess FILE: prints the likeliest sizes and layouts, or the size in the header of a
// file that has one; with `show`, draws the first three candidates so that they and
// their lines fit the screen.
// Returns the exit status.
// Only the candidates that agree with the model `given` are weighed.
int run_guess(const reporter& io, const std::string& name, const screen* show, const conversion_limits& limits,
              const given_model& given = {});

// The layout, size and sample format of a raw input that -s auto takes from its bytes.
struct guessed_raw {
    layout kind;
    image_geometry geometry;
    sample_format format;
    raw_file_model model;  // where its lines lie: of several pictures, the first
};

// -s auto: the size of the raw input `from` when its bytes show it clearly, in its
// layout where `layout_named`, otherwise in the raw layout of one file that they show;
// nothing where they show none clearly, and the reason has been given. The guess is the
// one --guess prints with the same model `given`.
std::optional<guessed_raw> guessed_size(const reporter& io, const named_image& from, bool layout_named,
                                        const conversion_limits& limits, const given_model& given = {});

// " (try -s 640x480)": the likeliest size of a raw input given without one, where it
// can be read; otherwise empty.
std::string size_hint(const named_image& from);

}  // namespace rgbconv
