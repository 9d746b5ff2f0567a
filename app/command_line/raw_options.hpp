#pragma once
// --offset, --stride and --frame: where a raw input's picture lies in its files
// (raw_file_model, geometry.hpp); -f and -F: how a raw input's and output's samples lie
// (sample_formats.hpp); read from the command line and checked against the images they
// describe.

#include <optional>
#include <string>

#include "formats/guess/given_model.hpp"
#include "formats/layouts.hpp"
#include "formats/result.hpp"
#include "options.hpp"

namespace rgbconv {

// Whether any of the three is given.
bool raw_model_given(const request& parsed);

// The model they give, packed where none is; or the usage error's reason of one that
// is not a number.
result<raw_file_model, std::string> raw_model_of(const request& parsed);

// What -f, --offset, --stride and --frame give of the model, for -s auto and --guess
// to take as facts; of a request whose model and input format were read without error.
given_model given_of(const request& parsed);

// The usage error's reason where they cannot describe the input `from` at size `g`:
// it is not raw (its header places its pixels), or the stride is less than a line.
std::optional<std::string> raw_model_refusal(const named_image& from, const image_geometry& g);

// The sample formats of -f and -F, rgb24 where not given; or the usage error's reason
// of a name that is no format's.
result<sample_format, std::string> input_format_of(const request& parsed);
result<sample_format, std::string> output_format_of(const request& parsed);

// The usage error's reason where a format given with -f or -F (`option`) cannot
// describe `image` (named as `shown`, or by its first file): it is not raw, or its
// layout cannot hold the format.
std::optional<std::string> format_refusal(const named_image& image, const char* option,
                                          const std::optional<std::string>& shown = std::nullopt);

}  // namespace rgbconv
