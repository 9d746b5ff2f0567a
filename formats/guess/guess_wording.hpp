#pragma once
// What the size guess says in words: the sizes that fit, a size as -s takes it, the name
// a file's bytes advise, and the sentences a conversion's input checks add from a guess
// of a raw input's files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/files/file_io.hpp"
#include "formats/geometry.hpp"
#include "formats/guess/size_guess.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

// "640x480, 480x640, 1280x240": the sizes of the first `count` candidates, each once,
// leaving out those that show the first's rows side by side.
std::string sizes_text(const size_guess& guess, std::size_t count = 5);

// "640x480": a size as -s takes it.
std::string option_size_text(std::uint64_t width, std::uint64_t height);

// "rename it photo.rgb": the name of layout `kind` for `base_name`, for a file whose
// bytes show that layout.
std::string rename_advice(layout kind, const std::string& base_name);

// "; sizes that fit: 640x480, ...": for the open `files` of raw layout `kind`, whose
// length the size typed does not need, the sizes their length fits in that layout, and
// where their bytes clearly show another raw layout, that layout, with its size and the
// name of `base_name` that says it; or why no size fits. Empty where the files are of
// unequal lengths, or cannot be read.
std::string fitting_sizes_text(const std::vector<input_file>& files, layout kind, const std::string& base_name);

// For the open `files` of raw layout `kind`, whose length size `g` fits: the warning
// that their bytes show its swap, or the same or its swap in another raw layout, far
// likelier; nothing where they do not show one clearly.
std::optional<std::string> likelier_size_warning(const std::vector<input_file>& files, layout kind,
                                                 const std::string& base_name, const image_geometry& g);

}  // namespace rgbconv
