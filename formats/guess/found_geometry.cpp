// The candidates of the lines a raw file's bytes show (found_geometry.hpp).

#include "formats/guess/found_geometry.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/guess/format_guess.hpp"
#include "formats/guess/pitch_guess.hpp"
#include "formats/pixel.hpp"

namespace rgbconv {

namespace {

// The file read as if it were packed: its lines from `start`, each `line_bytes` of every
// `stride`, one after another; so that the format guess sees the pixels alone.
byte_reader packed_view(const byte_reader& read, std::uint64_t start, std::uint64_t stride, std::uint64_t line_bytes)
{
    return [=, &read](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) -> failure {
        while (size > 0) {
            const std::uint64_t line = offset / line_bytes, within = offset % line_bytes;
            const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(size, line_bytes - within));
            if (failure f = read(file, start + line * stride + within, to, part))
                return f;
            offset += part;
            to += part;
            size -= part;
        }
        return {};
    };
}

// A row's lines in a candidate.
std::uint64_t lines_a_row(layout kind, const sample_format* format)
{
    return format || kind == layout::cpi || kind == layout::planes ? 1 : rgb24.channels();
}

// Whether `frames` of grey `format` may be the planes of a planar picture, the one
// layout of several planes weighed, which has 8-bit samples.
bool three_planes_of(const sample_format* format, const frames_found& frames)
{
    return is_8_bit_grey(format) && frames.frames == rgb24.channels();
}

// Adds the candidates of one pitch; the first, likeliest, also takes away those it
// shows wrong.
using shown_wrong_test = std::function<bool(const size_candidate&)>;
failure add_pitch(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                  const row_pitch& pitch, bool first, const given_model& given, size_guess& guess,
                  std::uint64_t& bytes_read, std::vector<shown_wrong_test>& shown_wrong);

// Whether lines after a header of no common length are a pixel off the packed lines of
// a candidate of their model: a smooth picture's diagonals are about as alike as its
// columns, and the packed lines, which need no header, are likelier.
bool a_pixel_off_packed(const size_candidate& c, std::uint64_t pixel, const row_pitch& pitch, const size_guess& guess)
{
    if (c.offset == 0 || c.stride != 0 || std::find(common_headers.begin(), common_headers.end(), c.offset) != common_headers.end())
        return false;
    return std::any_of(guess.candidates.begin(), guess.candidates.end(), [&](const size_candidate& other) {
        return other.kind == c.kind && other.format == c.format && other.offset == 0 && other.stride == 0 &&
               (other.width * pixel == pitch.stride + pixel || other.width * pixel + pixel == pitch.stride);
    });
}

}  // namespace

failure add_found_geometry(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                           size_guess& guess, std::uint64_t& bytes_read, const given_model& given)
{
    if (std::find(kinds.begin(), kinds.end(), layout::cpi) == kinds.end() && !given.stride)
        return {};  // the plane files, whose lines are found only of a stride given
    const pitch_guess found = find_row_pitch(file_bytes, read);
    bytes_read += found.bytes_read;
    if (found.failed)
        return found.failed;
    std::vector<row_pitch> pitches;
    if (failure f = pitches_weighed(file_bytes, found.pitches, given, read, pitches, bytes_read))
        return f;
    std::vector<shown_wrong_test> shown_wrong;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        if (failure f = add_pitch(file_bytes, kinds, read, pitches[i], i == 0, given, guess, bytes_read, shown_wrong))
            return f;
    for (const shown_wrong_test& wrong : shown_wrong)
        std::erase_if(guess.candidates, wrong);
    return {};
}

namespace {

failure add_pitch(std::uint64_t file_bytes, std::span<const layout> kinds, const byte_reader& read,
                  const row_pitch& pitch, bool first, const given_model& given, size_guess& guess,
                  std::uint64_t& bytes_read, std::vector<shown_wrong_test>& shown_wrong)
{
    const std::uint64_t lines = (file_bytes - pitch.start) / pitch.stride;
    // The padding the view leaves out: whole pairs of bytes, so that the pixels of
    // 2-byte samples keep their parity.
    const std::uint64_t padding_most = pitch.tail_ends ? pitch.constant_tail : 0;
    const std::uint64_t left_out = padding_most / 2 * 2;
    const std::uint64_t view_line = pitch.stride - left_out;
    suggested_formats suggested;
    if (!given.format)
        suggested = formats_to_weigh(lines * view_line, packed_view(read, pitch.start, pitch.stride, view_line));
    bytes_read += suggested.bytes_read;
    if (suggested.failed)
        return suggested.failed;
    // The formats the whole file's bytes suggest are weighed too for lines after a header
    // or padded, whose bytes look much as the file's: a view of few changes may show none.
    if (pitch.start != 0 || left_out != 0)
        for (const size_candidate& c : guess.candidates)
            if (c.format && std::find(suggested.formats.begin(), suggested.formats.end(), c.format) == suggested.formats.end())
                suggested.formats.push_back(c.format);
    suggested.formats = formats_weighed(suggested.formats, given);
    std::vector<std::pair<layout, const sample_format*>> models;
    for (const layout kind : kinds)
        models.push_back({kind, nullptr});
    if (std::find(kinds.begin(), kinds.end(), layout::cpi) != kinds.end())
        for (const sample_format* format : suggested.formats)
            models.push_back({layout::cpi, format});
    // Pixels of 4 and 6 bytes the format guess did not see, as a picture mostly white
    // hides a constant alpha: weighed as checks, never taken, so that rgb24 does not
    // lead alone.
    const std::size_t suggested_end = models.size();
    // Only where rgb24 would need a header or padding.
    const bool rgb24_packed = pitch.start == 0 && pitch.stride % rgb24.pixel_bytes() == 0;
    for (const char* name : {"rgba", "rgb48le"}) {
        if (!suggested.formats.empty() || rgb24_packed || given.format)
            break;
        const sample_format* format = find_sample_format(name);
        if (std::none_of(models.begin(), models.end(), [&](const auto& m) {
                return m.second && m.second->pixel_bytes() == format->pixel_bytes();
            }))
            models.push_back({layout::cpi, format});
    }
    std::vector<size_candidate> added;
    for (std::size_t m = 0; m < models.size(); ++m) {
        const layout kind = models[m].first;
        const sample_format* const format = models[m].second;
        const std::uint64_t pixel = line_pixel_bytes(kind, format);
        const std::uint64_t per_row = lines_a_row(kind, format);
        std::optional<std::uint64_t> padding;
        for (std::uint64_t p = 0; p <= padding_most; ++p)
            if ((pitch.stride - p) % pixel == 0)
                padding = p;
        // A stride given holds as many whole pixels as fit.
        if (!padding && given.stride)
            padding = pitch.stride % pixel;
        if (!padding || lines % per_row != 0 || pitch.stride < pixel)
            continue;
        const std::uint64_t width = (pitch.stride - *padding) / pixel;
        frames_found frames;
        if (per_row == 1) {
            frames = find_frames(pitch.start, pitch.stride, width * pixel, lines, read);
            bytes_read += frames.bytes_read;
            if (frames.failed)
                return frames.failed;
            // Three 8-bit grey pictures back to back are a planar picture's planes, which
            // the planar layout reads: a grey picture's three equal ones too.
            if (three_planes_of(format, frames))
                frames = {};
        }
        const std::uint64_t height = lines / per_row;
        size_candidate c{.width = width, .height = height, .kind = kind, .format = format};
        c.stride = *padding == 0 ? 0 : pitch.stride;
        c.offset = pitch.start;
        c.found = true;
        c.off_packed = !given.offset && a_pixel_off_packed(c, pixel, pitch, guess);
        c.beside_pitch = !first || m >= suggested_end || c.off_packed;
        // Padding that a flat column of the picture could be: a whole pixel's bytes,
        // zero, after a line whose first pixel is flat too.
        const bool padding_sure = *padding % pixel != 0 || (pitch.tail_zero && pitch.head_changes);
        // Zero bytes at the end of every line, more than padding takes: black columns or
        // padding, which the bytes cannot tell where the first columns are not flat.
        const bool zero_margin = pitch.tail_zero && pitch.head_changes && pitch.constant_tail > most_padding;
        // Padding that a flat column could be, and a header of no common length (a pattern
        // lines up after any), the bytes leave open.
        const bool common_start = c.offset == 0 || given.offset ||
                                  std::find(common_headers.begin(), common_headers.end(), c.offset) != common_headers.end();
        c.unsure = pitch.header_unsure || m >= suggested_end || zero_margin || (*padding > 0 && !padding_sure) || !common_start;
        // The candidates shown wrong, taken away once every pitch has added its own.
        if (first)
            shown_wrong.push_back([=, padding = *padding](const size_candidate& other) {
                if (other.kind != kind || other.format != format || other.frames != 1)
                    return false;
                const bool padding_read = padding > 0 && padding_sure && other.width * pixel == pitch.stride &&
                                          other.offset == c.offset && other.stride == 0;
                const bool header_read = pitch.start >= pitch.stride && other.offset == 0 && other.stride == 0 &&
                                         other.width * pixel == pitch.stride;
                const bool stacked = frames.equal && other.width == width && other.height == height &&
                                     other.offset == c.offset && other.stride == c.stride;
                return padding_read || header_read || stacked;
            });
        // Padding or a flat column: the lines read as packed with it are no likelier.
        if ((zero_margin || (*padding > 0 && !padding_sure)) && first)
            for (size_candidate& other : guess.candidates)
                if (other.kind == kind && other.format == format && other.width * pixel == pitch.stride)
                    other.unsure = true;
        if (frames.frames > 1) {
            size_candidate first = c;
            first.height = height / frames.frames;
            first.frames = frames.frames;
            // Three equal pictures are the planes of a grey planar picture as well, read so
            // only where their samples are of 8 bits.
            first.unsure = first.unsure || (frames.equal && frames.frames == rgb24.channels());
            // Whose planes, of 16-bit samples or words, are no colours of a picture.
            if (format && format->sample_bytes == 2 && frames.equal && frames.frames == rgb24.channels())
                for (size_candidate& other : guess.candidates)
                    other.unsure = other.unsure || (other.kind == layout::rgb && !other.format);
            added.push_back(first);
        }
        if (frames.equal)
            continue;
        const bool listed = std::any_of(guess.candidates.begin(), guess.candidates.end(), [&](const size_candidate& other) {
            return same_model(other, c) && other.width == c.width && other.height == c.height && other.frames == 1;
        });
        if (!listed)
            added.push_back(c);
    }
    // The pitches a pixel shorter and longer are weighed too, where the lines lie
    // differently than packed: a line of a smooth picture is about as like the one above
    // it as its neighbours.
    const std::size_t of_pitch = added.size();
    for (std::size_t i = 0; i < of_pitch; ++i) {
        const size_candidate c = added[i];
        if (c.frames != 1 || (c.offset == 0 && c.stride == 0) || lines_a_row(c.kind, c.format) != 1)
            continue;
        const std::uint64_t pixel = line_pixel_bytes(c.kind, c.format);
        for (const std::uint64_t stride : {pitch.stride - pixel, pitch.stride + pixel}) {
            size_candidate rival = c;
            rival.width = stride / pixel;
            rival.height = file_bytes / stride;
            rival.stride = 0;
            rival.offset = file_bytes % stride;
            rival.unsure = false;
            rival.beside_pitch = true;
            const auto same = [&](const size_candidate& other) {
                return same_model(other, rival) && other.width == rival.width && other.height == rival.height &&
                       other.frames == 1;
            };
            if (stride % pixel == 0 && rival.height > 1 && std::none_of(guess.candidates.begin(), guess.candidates.end(), same) &&
                std::none_of(added.begin(), added.end(), same))
                added.push_back(rival);
        }
    }
    guess.candidates.insert(guess.candidates.end(), added.begin(), added.end());
    return {};
}

}  // namespace

}  // namespace rgbconv
