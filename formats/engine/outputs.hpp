#pragma once
// The outputs of a conversion as one set: created, refused where two are one file or
// one is the input's device, committed all together, and told of when it fails.

#include <memory>
#include <string>
#include <vector>

#include "formats/codec.hpp"

namespace rgbconv {

// Creates the files of `image` in `out` and opens its layout's writer on them.
result<std::unique_ptr<image_writer>> create_outputs(const image_input& in, image_output& out,
                                                     const named_image& image, const image_geometry& g);

// Every output complete before the first is put in place: a set of plane files is
// replaced whole, or not at all. What the replacement left undone, a line each in
// `warnings`: attributes not copied, an old content not removed.
failure commit_outputs(image_writer& writer, image_output& out, std::vector<std::string>& warnings);

// "pic.r and pic.g are unchanged, pic.b was not created": what a failed conversion
// left of its outputs, as it knows them.
std::string outputs_left(const std::vector<output_file>& files, const named_image& image);

}  // namespace rgbconv
