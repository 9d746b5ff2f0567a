#pragma once
// What the user gives of a raw file's model beside -s auto or --guess (-f, --offset,
// --stride, --frame): facts the guess takes as they are, finding only the rest. The guess
// weighs candidates that agree with them, and no other, so that its verdict is judged
// among those alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/geometry.hpp"
#include "formats/guess/byte_reader.hpp"
#include "formats/guess/pitch_guess.hpp"
#include "formats/sample_formats.hpp"

namespace rgbconv {

struct size_candidate;  // size_guess.hpp, which takes the model given

struct given_model {
    const sample_format* format = nullptr;  // a row of the table; none where not given
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> stride;
    std::optional<std::uint64_t> frame;

    bool any() const { return format || offset || stride || frame; }
    // The bytes before the first line, where the offset is given: 0 where not.
    std::uint64_t header() const { return offset.value_or(0); }
};

// Whether candidate `c` is of the model given.
bool agrees(const size_candidate& c, const given_model& given);

// Drops the candidates that do not agree with `given`.
void keep_agreeing(std::vector<size_candidate>& candidates, const given_model& given);

// The raw file model that reads an agreeing candidate as given: after the header given,
// the stride given even where its lines are packed, the picture of the frame given.
raw_file_model model_given(const size_candidate& c, const given_model& given);

// The formats the guess weighs beside rgb24 in its layouts: the one given, or those the
// bytes `suggested`; none where rgb24 is given.
std::vector<const sample_format*> formats_weighed(const std::vector<const sample_format*>& suggested,
                                                  const given_model& given);

// The pitches whose lines the guess weighs, into `weighed`, of a file of `file_bytes`
// read through `read`, from those the bytes show (`found`, likeliest first): the given
// stride's alone where a stride is given, with what the bytes show of its padding; and
// those that leave a whole number of lines after a given header, from it. Counts the
// bytes it reads in `bytes_read`.
failure pitches_weighed(std::uint64_t file_bytes, const std::vector<row_pitch>& found, const given_model& given,
                        const byte_reader& read, std::vector<row_pitch>& weighed, std::uint64_t& bytes_read);

}  // namespace rgbconv
