// The model given beside the guess, and the candidates that agree with it (given_model.hpp).

#include "formats/guess/given_model.hpp"

#include <algorithm>

#include "formats/guess/size_guess.hpp"

namespace rgbconv {

std::uint64_t line_pitch(const size_candidate& c)
{
    if (c.stride != 0)
        return c.stride;
    // As the guess's sampling lays a candidate's lines: whole pixels of one file, or one
    // sample of each pixel in each line of the planar layouts.
    const std::uint64_t pixel = c.format ? c.format->pixel_bytes() : c.kind == layout::cpi ? rgb24.pixel_bytes() : 1;
    return c.width * pixel;
}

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

std::vector<row_pitch> pitches_weighed(std::uint64_t file_bytes, const std::vector<row_pitch>& found,
                                       const given_model& given)
{
    std::vector<row_pitch> weighed;
    if (given.stride) {
        const auto shown = std::find_if(found.begin(), found.end(), [&](const row_pitch& p) { return p.stride == *given.stride; });
        // A file ends with a whole line: without a header given, the bytes before the first
        // line are what the lines leave.
        row_pitch pitch = shown != found.end() ? *shown : row_pitch{.stride = *given.stride};
        if (!given.offset && shown == found.end())
            pitch.start = file_bytes % *given.stride;
        // Of padding, no more than the guess takes for it.
        pitch.constant_tail = std::min(pitch.constant_tail, most_padding);
        if (std::optional<row_pitch> lines = from_start(pitch, given.offset.value_or(pitch.start), file_bytes))
            weighed.push_back(*lines);
    } else if (given.offset) {
        for (const row_pitch& pitch : found)
            if (std::optional<row_pitch> lines = from_start(pitch, *given.offset, file_bytes))
                weighed.push_back(*lines);
    } else {
        weighed = found;
    }
    if (given.offset)
        for (row_pitch& pitch : weighed)
            pitch.header_unsure = false;
    return weighed;
}

}  // namespace rgbconv
