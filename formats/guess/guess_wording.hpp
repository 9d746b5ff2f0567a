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

// "-s 640x480 -f rgba --stride 2560 --offset 512 --frame 0": the options that read a
// candidate.
std::string reading_options(const size_candidate& c);

// "rename it photo.rgb": the name of layout `kind` for `base_name`, for a file whose
// bytes show that layout.
std::string rename_advice(layout kind, const std::string& base_name);

// "; sizes that fit: 640x480, ...": for the open `files` of raw layout `kind`, whose
// length the size typed does not need, the sizes their length fits in that layout, and
// where their bytes clearly show another raw layout, that layout, with its size and the
// name of `base_name` that says it; or why no size fits. Empty where the files are of
// unequal lengths, or cannot be read.
std::string fitting_sizes_text(const std::vector<input_file>& files, layout kind, const std::string& base_name);

// "; rows of 4160 bytes: --stride 4160?; 512 bytes more: a header? --offset 512; 2
// pictures of 1366x768: --frame 0 or 1?": for a file of raw layout `record` whose
// `length` the size `g` and the model `given` do not fit, each parameter the model
// leaves unset that would make it fit exactly, the others as given. A stride is named
// where it pads each line to at most a multiple of 64 bytes (padded_line_most), a
// header where it is shorter than a picture, pictures where there are two or more.
std::string raw_model_hints(std::uint64_t length, raw_lines lines, const image_geometry& g,
                            const raw_file_model& given);

// The longest line a plausible padding makes of a line of `line_bytes`: rounded up to
// a multiple of 64 bytes, which pads to 4 and 16 bytes as well.
std::uint64_t padded_line_most(std::uint64_t line_bytes);

// For the open `files` of raw layout `kind`, whose length size `g` fits: the warning
// that their bytes show its swap, or the same or its swap in another raw layout, far
// likelier; nothing where they do not show one clearly.
std::optional<std::string> likelier_size_warning(const std::vector<input_file>& files, layout kind,
                                                 const std::string& base_name, const image_geometry& g);

}  // namespace rgbconv
