// The size guess in words (guess_wording.hpp).

#include "formats/guess/guess_wording.hpp"

#include <algorithm>

#include "formats/guess/input_guess.hpp"
#include "formats/guess/likelier_screen.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

// Turns guesses about a raw input's size and layout into short pieces of text for messages.
// fitting_sizes_text guesses afresh from the files and words the outcome, while
// likelier_size_warning starts from a size that fits and words a rival only if one stands out.
// raw_model_hints works from lengths alone. The small formatters they share spell sizes and
// options as the command line takes them, and no state is kept between calls.
std::string sizes_text(const size_guess& guess, std::size_t count)
{
    std::vector<std::string> sizes;
    // Needs at least one candidate: fitting_sizes_text returns before the call when there are
    // none.
    const size_candidate& best = guess.candidates.front();
    for (const size_candidate& c : guess.candidates) {
        if (sizes.size() == count)
            break;
        if (&c != &best && is_rows_side_by_side(c, best))
            continue;
        std::string size = option_size_text(c.width, c.height);
        // Candidates that differ only in layout, stride or offset give the same text, so a size
        // keeps the place of its first one.
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(std::move(size));
    }
    std::string text;
    for (const std::string& size : sizes)
        text += (text.empty() ? "" : ", ") + size;
    return text;
}

std::string option_size_text(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string reading_options(const size_candidate& c)
{
    const raw_file_model model = model_of(c);
    std::string options = "-s " + option_size_text(c.width, c.height);
    if (c.format)
        options += std::string(" -f ") + c.format->name;
    if (model.stride)
        options += " --stride " + std::to_string(*model.stride);
    if (model.offset != 0)
        options += " --offset " + std::to_string(model.offset);
    if (model.frame)
        options += " --frame 0";
    return options;
}

std::string rename_advice(layout kind, const std::string& base_name)
{
    return "rename it " + shown_name(file_names(kind, base_name).front());
}

std::string fitting_sizes_text(const std::vector<input_file>& files, layout kind, const std::string& base_name)
{
    const input_file& first = files.front();
    // Files of unequal lengths have no common length to fit a size to.
    for (const input_file& file : files)
        if (file.size != first.size)
            return {};
    if (first.size == 0)
        return "; no size fits an empty file";
    // Both guesses are kept: `guess`, narrowed to `kind`, gives the sizes, and `any` shows whether
    // another layout leads.
    const size_guess any = guess_files(files, layouts_guessed_with(kind));
    const size_guess guess = guess_as_named(any, kind);
    // Lines the bytes show after a header, padded or as several pictures, as the options
    // that read them.
    if (!guess.failed && takes_the_first(guess) && !model_of(guess.candidates.front()).packed()) {
        const size_candidate& best = guess.candidates.front();
        return "; its bytes show " + (best.frames > 1 ? std::to_string(best.frames) + " pictures of " : std::string()) +
               option_size_text(best.width, best.height) + ": " + reading_options(best);
    }
    // Tested only after the padded and headed readings above, since such a file's length need not
    // be a multiple of the pixel's bytes.
    if (!pixels_in_file(first.size, kind))
        return "; no size fits: the length is not a multiple of " + std::to_string(pixel_bytes_in_each_file(kind));
    if (guess.failed || guess.candidates.empty())
        return {};
    std::string text = "; sizes that fit: " + sizes_text(guess);
    const size_candidate& best = any.candidates.front();
    if (const std::optional<layout> looks = clearly_another_layout(any, guess, kind))
        text += std::string("; it looks ") + record_of(*looks).words + ", of " + option_size_text(best.width, best.height) +
                ": " + rename_advice(*looks, base_name);
    return text;
}

std::uint64_t padded_line_most(std::uint64_t line_bytes)
{
    constexpr std::uint64_t most_alignment = 64;
    // A line of 4098 bytes gives 4161 / 64 = 65, so 4160; one of 4096 stays 4096, as no padding is
    // needed.
    return (line_bytes + most_alignment - 1) / most_alignment * most_alignment;
}

std::string raw_model_hints(std::uint64_t length, raw_lines file_lines, const image_geometry& g,
                            const raw_file_model& given)
{
    // Past this return the divisions by picture_bytes cannot be by zero, and length - given.offset
    // cannot wrap below zero.
    const std::optional<raw_geometry> as_given = make_raw_geometry(g, file_lines, given);
    if (!as_given || as_given->picture_bytes == 0 || length < given.offset)
        return {};
    const std::uint64_t body = length - given.offset;  // past the header given
    std::string text;
    const std::uint64_t lines = g.height * file_lines.per_row;  // within the picture's bytes
    // The three hints are tested independently, so more than one may appear: a 600-byte file for
    // packed 10x10 pixels of 3 bytes fits both rows of 60 bytes and 2 pictures.
    if (!given.stride && !given.frame && body % lines == 0) {
        const std::uint64_t stride = body / lines;
        // For 4098-byte lines, 768 to a picture, 3194880 bytes give a stride of 4160, just within
        // the limit. A stride equal to line_bytes is the packed reading and gets no hint.
        if (stride > as_given->line_bytes && stride <= padded_line_most(as_given->line_bytes))
            text += "; rows of " + std::to_string(stride) + " bytes: --stride " + std::to_string(stride) + "?";
    }
    // The excess is added to the offset already given: 412 bytes more after --offset 100 suggests
    // --offset 512. The first comparison keeps the subtraction from wrapping.
    if (!given.frame && length > as_given->needed && length - as_given->needed < as_given->picture_bytes) {
        const std::uint64_t more = length - as_given->needed;
        text += "; " + std::to_string(more) + " bytes more: a header? --offset " + std::to_string(given.offset + more);
    }
    if (!given.frame && body % as_given->picture_bytes == 0 && body / as_given->picture_bytes >= 2) {
        const std::uint64_t pictures = body / as_given->picture_bytes;
        // Frames count from 0, so three pictures read "--frame 0 to 2?".
        text += "; " + std::to_string(pictures) + " pictures of " + option_size_text(g.width, g.height) + ": --frame 0 " +
                (pictures == 2 ? "or 1?" : "to " + std::to_string(pictures - 1) + "?");
    }
    return text;
}

std::optional<std::string> likelier_size_warning(const std::vector<input_file>& files, layout kind,
                                                 const std::string& base_name, const image_geometry& g)
{
    const byte_reader read = reader_of(files);
    // Nearly every input is as named: a glance at a few of its pages shows it.
    if (looks_as_named_at_a_glance(kind, g, read))
        return std::nullopt;
    const std::optional<size_candidate> likelier = far_likelier(likelier_candidates(kind, g), read);
    if (!likelier)
        return std::nullopt;
    const size_candidate& best = *likelier;
    const bool same_size = best.width == g.width && best.height == g.height;
    const std::string name = shown_name(files.front().name);
    // Starts with a space because it continues "looks" or follows a comma; empty where the rival
    // has the layout named.
    const std::string rename =
        best.kind == kind ? "" : std::string(" ") + record_of(best.kind).words + ": " + rename_advice(best.kind, base_name);
    if (same_size)
        return name + " looks" + rename;
    return name + ": " + option_size_text(g.width, g.height) + " fits, but " + option_size_text(best.width, best.height) +
           " looks far likelier" + (rename.empty() ? "" : "," + rename);
}

}  // namespace rgbconv
