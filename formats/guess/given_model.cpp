// The model given beside the guess, and the candidates that agree with it (given_model.hpp).

#include "formats/guess/given_model.hpp"

#include <algorithm>

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

bool agrees(const size_candidate& c, const given_model& given)
{
    return (!given.format || format_of(c) == *given.format) && (!given.offset || c.offset == *given.offset) &&
           (!given.stride || line_pitch(c) == *given.stride) && (!given.frame || c.frames > *given.frame);
}

void keep_agreeing(std::vector<size_candidate>& candidates, const given_model& given)
{
    std::erase_if(candidates, [&](const size_candidate& c) { return !agrees(c, given); });
}

raw_file_model model_given(const size_candidate& c, const given_model& given)
{
    raw_file_model model = model_of(c);
    model.offset += given.header();
    if (given.stride)
        model.stride = given.stride;
    if (given.frame)
        model.frame = given.frame;
    return model;
}

std::vector<const sample_format*> formats_weighed(const std::vector<const sample_format*>& suggested,
                                                  const given_model& given)
{
    if (!given.format)
        return suggested;
    if (*given.format == packed_rgb24())
        return {};
    return {given.format};
}

namespace {

// The lines of `pitch` from `start`, where a whole number of them fills the rest of the file.
std::optional<row_pitch> from_start(row_pitch pitch, std::uint64_t start, std::uint64_t file_bytes)
{
    if (pitch.stride == 0 || start >= file_bytes || (file_bytes - start) % pitch.stride != 0)
        return std::nullopt;
    pitch.start = start;
    return pitch;
}

}  // namespace

namespace {

// What the bytes show of the lines of a stride given, read as the pitch guess reads a
// pitch it finds, from lines all through the file: the bytes at the end of every line read that hold one
// value (padding, where there are few), and whether a line's first bytes change.
failure read_tail(row_pitch& pitch, std::uint64_t file_bytes, const byte_reader& read, std::uint64_t& bytes_read)
{
    constexpr std::uint64_t most_lines_read = 32;
    const std::uint64_t lines = (file_bytes - pitch.start) / pitch.stride;
    if (lines < 2)
        return {};  // one line holds every value it has
    const std::uint64_t lines_read = std::min(lines, most_lines_read);
    const std::uint64_t tail = std::min(pitch.stride, most_padding + 1), head = std::min<std::uint64_t>(8, pitch.stride);
    // The value each place holds in every line read, or -1 where it changes.
    std::vector<int> held_tail(tail, -2), held_head(head, -2);
    std::vector<unsigned char> bytes(tail);
    const auto hold = [&](std::vector<int>& held, std::uint64_t at) -> failure {
        if (failure f = read(0, at, bytes.data(), held.size()))
            return f;
        bytes_read += held.size();
        for (std::size_t i = 0; i < held.size(); ++i)
            held[i] = held[i] == -2 ? bytes[i] : held[i] == bytes[i] ? held[i] : -1;
        return {};
    };
    for (std::uint64_t j = 0; j < lines_read; ++j) {
        const std::uint64_t line = pitch.start + j * (lines - 1) / (lines_read - 1) * pitch.stride;
        if (failure f = hold(held_tail, line + pitch.stride - tail))
            return f;
        if (failure f = hold(held_head, line))
            return f;
    }
    const int tail_value = held_tail.back();
    pitch.constant_tail = 0;
    while (pitch.constant_tail < pitch.stride / 2 && pitch.constant_tail < tail && tail_value >= 0 &&
           held_tail[tail - 1 - pitch.constant_tail] == tail_value)
        ++pitch.constant_tail;
    pitch.tail_ends = pitch.constant_tail > 0 && pitch.constant_tail <= most_padding;
    pitch.tail_zero = tail_value == 0;
    pitch.head_changes = std::find(held_head.begin(), held_head.end(), -1) != held_head.end();
    return {};
}

}  // namespace

failure pitches_weighed(std::uint64_t file_bytes, const std::vector<row_pitch>& found, const given_model& given,
                        const byte_reader& read, std::vector<row_pitch>& weighed, std::uint64_t& bytes_read)
{
    if (given.stride) {
        const auto shown = std::find_if(found.begin(), found.end(), [&](const row_pitch& p) { return p.stride == *given.stride; });
        // A file ends with a whole line: without a header given, the bytes before the first
        // line are what the lines leave.
        row_pitch pitch = shown != found.end() ? *shown : row_pitch{.stride = *given.stride};
        if (!given.offset && shown == found.end())
            pitch.start = *given.stride != 0 ? file_bytes % *given.stride : 0;
        std::optional<row_pitch> lines = from_start(pitch, given.offset.value_or(pitch.start), file_bytes);
        if (lines)
            if (failure f = read_tail(*lines, file_bytes, read, bytes_read))
                return f;
        if (lines)
            weighed.push_back(*lines);
    } else if (given.offset) {
        for (const row_pitch& pitch : found)
            if (std::optional<row_pitch> lines = from_start(pitch, *given.offset, file_bytes))
                weighed.push_back(*lines);
    } else {
        weighed = found;
    }
    for (row_pitch& pitch : weighed) {
        // Of padding, no more than the guess takes for it.
        if (given.stride)
            pitch.constant_tail = std::min(pitch.constant_tail, most_padding);
        if (given.offset)
            pitch.header_unsure = false;
    }
    return {};
}

}  // namespace rgbconv
