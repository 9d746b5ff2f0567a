// --guess, -s auto and the size a usage error suggests, from the size guess of a raw
// input (guess_command.hpp).

#include "guess_command.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "command_line.hpp"
#include "formats/guess/format_guess.hpp"
#include "formats/guess/guess_wording.hpp"
#include "formats/guess/input_guess.hpp"
#include "formats/quoting.hpp"
#include "given_refusal.hpp"
#include "operands.hpp"
#include "show_command.hpp"

namespace rgbconv {

namespace {

// "640x480 cpi rgba stride=2560 offset=512 frames=2 frame=1": a candidate's size, layout
// and sample format, and where its lines lie where they are not packed from the first
// byte, or where that is given; the picture read where it is given.
std::string candidate_text(const size_candidate& c, const given_model& given)
{
    std::string text = option_size_text(c.width, c.height) + " " + record_of(c.kind).name + " " + format_of(c).name;
    const raw_file_model model = model_given(c, given);
    if (model.stride)
        text += " stride=" + std::to_string(*model.stride);
    if (model.offset != 0 || given.offset)
        text += " offset=" + std::to_string(model.offset);
    if (c.frames > 1)
        text += " frames=" + std::to_string(c.frames);
    if (given.frame)
        text += " frame=" + std::to_string(*given.frame);
    return text;
}

// The line --guess prints for candidate i: its size, its layout, its sample format and
// how it compares.
std::string guess_line(const size_guess& guess, std::size_t i, const given_model& given)
{
    const size_candidate& best = guess.candidates.front();
    const size_candidate& c = guess.candidates[i];
    std::string note;
    if (guess.verdict == guess_verdict::too_few)
        note = i == 0 ? "fits; the bytes cannot tell the size: " + std::to_string(c.width * c.height) + " pixels are too few"
                      : "fits";
    else if (guess.verdict == guess_verdict::cannot_tell)
        note = i == 0 ? "fits; the bytes cannot tell the size: the picture is flat, striped, noise or one line" : "fits";
    else if (i == 0)
        note = guess.verdict == guess_verdict::clear     ? "likeliest, clearly"
               : guess.verdict == guess_verdict::repeats ? "likeliest, but not clearly: its rows repeat a pattern"
                                                         : "likeliest, but not clearly";
    else if (narrower_than_its_pattern(c, guess))
        note = "narrower than the pattern its rows repeat";
    else if (!c.shows_rows || !c.leader)
        note = "shows no rows";
    else if (is_rows_side_by_side(c, best))
        note = "rows of the first, " + std::to_string(c.width / best.width) + " side by side";
    else if (is_pictures_stacked(c, best))
        note = "the first's " + std::to_string(best.frames) + " pictures as one";
    else if (c.beside_pitch)
        note = "lines of another length, whose rows show less surely";
    else if (!(best.roughness > 0))
        note = "rougher";
    else {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.1f", c.roughness / best.roughness);
        note = std::string(ratio) + " times as rough";
    }
    return candidate_text(c, given) + "  " + note + "\n";
}

// The line of the first candidate's format with red and blue swapped, which its bytes
// cannot tell from it; nothing for rgb24, which is taken as it is named.
std::optional<std::string> swapped_line(const size_guess& guess, const given_model& given)
{
    const size_candidate& best = guess.candidates.front();
    const sample_format* swapped = best.format ? red_and_blue_swapped(*best.format) : nullptr;
    // A format given is no guess.
    if (!swapped || given.format)
        return std::nullopt;
    size_candidate other = best;
    other.format = swapped;
    return candidate_text(other, given) + "  the same, red and blue swapped: the bytes cannot tell them apart\n";
}

// Why no size fits a raw file of layout `kind` whose guess has no candidate but lines,
// or none at all, or whose every size a conversion refuses as too large.
std::optional<std::string> nothing_fits(const input_guess& found, layout kind, const conversion_limits& limits)
{
    const std::uint64_t bytes = found.file_bytes;
    if (bytes == 0)
        return std::string("the file is empty: no size fits");
    const std::optional<std::uint64_t> pixel_count = pixels_in_file(bytes, kind);
    if (!pixel_count && !found.guess.candidates.empty())
        return std::nullopt;  // of another sample format
    if (!pixel_count)
        return std::to_string(bytes) + " bytes, not a multiple of " + std::to_string(pixel_bytes_in_each_file(kind)) +
               ": no size fits";
    if (*pixel_count > limits.max_image_bytes / rgb24.pixel_bytes())
        return std::to_string(bytes) + " bytes: every size that fits holds " +
               std::to_string(*pixel_count * rgb24.pixel_bytes()) + " bytes, at most " +
               std::to_string(limits.max_image_bytes) + " are converted";
    if (found.guess.verdict == guess_verdict::too_large)
        return std::to_string(bytes) + " bytes, too many for a guess of the size";
    if (only_lines_fit(found.guess)) {
        const std::string pixels = std::to_string(*pixel_count);
        return std::to_string(bytes) + " bytes are " + pixels + " pixels, a prime number: no size fits but a line of " +
               pixels + " pixels";
    }
    return std::nullopt;
}

// Candidate i drawn within the layout's cells, or nothing where its size is refused.
result<std::optional<preview>> candidate_picture(const reporter& io, const size_candidate& c,
                                                 const std::vector<std::string>& names, const pictures_layout& within,
                                                 const conversion_limits& limits, const given_model& given)
{
    const result<image_geometry, std::string> accepted =
        accept_size(static_cast<std::int64_t>(c.width), static_cast<std::int64_t>(c.height), limits);
    if (!accepted) {
        io.explain(shown_name(names.front()) + ": " + accepted.error());
        return std::optional<preview>();
    }
    image_input as_candidate;
    // Read where its lines lie, as -s auto would read it.
    if (const failure f = open_image({.kind = c.kind, .base_name = names.front(), .files = names,
                                      .raw = model_given(c, given), .format = format_of(c)},
                                     as_candidate, stream_inputs::refused))
        return f;
    // Drawn as it is: the lines say which is likeliest.
    result<preview> picture = read_picture(io, as_candidate, *accepted, within.columns, within.lines, limits, false);
    if (!picture)
        return std::move(picture).error();
    return std::optional<preview>(std::move(*picture));
}

// The first three candidates, each drawn under its line or side by side under the three
// lines, so that all fit the screen with the prompt's line.
int show_candidates(const reporter& io, const size_guess& guess, const std::vector<std::string>& names,
                    const screen& at, const conversion_limits& limits, const given_model& given)
{
    const std::size_t shown = std::min<std::size_t>(3, guess.candidates.size());
    const std::optional<std::string> swapped = swapped_line(guess, given);
    // The line of the swapped format takes a line of the screen's (0: no height limit).
    screen fitted = at;
    if (swapped && fitted.lines > 1)
        --fitted.lines;
    const pictures_layout within = layout_of(fitted, shown);
    std::vector<std::vector<std::string>> pictures;
    std::vector<std::uint64_t> widths;
    for (std::size_t i = 0; i < shown; ++i) {
        if (!within.side_by_side) {
            io.say(guess_line(guess, i, given));
            if (i == 0 && swapped)
                io.say(*swapped);
        } else if (i == 0) {
            for (std::size_t k = 0; k < shown; ++k) {
                io.say(guess_line(guess, k, given));
                if (k == 0 && swapped)
                    io.say(*swapped);
            }
        }
        const result<std::optional<preview>> picture = candidate_picture(io, guess.candidates[i], names, within, limits, given);
        if (!picture)
            return failed(io, failure_text(picture.error()));
        if (!within.side_by_side) {
            if (*picture)
                io.say((*picture)->text(drawing_of(at)));
            continue;
        }
        pictures.push_back(*picture ? (*picture)->lines(drawing_of(at)) : std::vector<std::string>());
        widths.push_back(*picture ? (*picture)->drawn_width() : 0);
    }
    if (within.side_by_side)
        io.say(side_by_side(pictures, widths, within.columns));
    return drawn(io, "");
}

// The guess's lines, or with --show its first three candidates drawn.
int print_guess(const reporter& io, const size_guess& guess, const std::vector<std::string>& names,
                const screen* show, const conversion_limits& limits, const given_model& given)
{
    if (show != nullptr)
        return show_candidates(io, guess, names, *show, limits, given);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < guess.candidates.size() && lines.size() < 5; ++i) {
        lines.push_back(guess_line(guess, i, given));
        if (i == 0)
            if (const std::optional<std::string> swapped = swapped_line(guess, given))
                lines.push_back(*swapped);
    }
    for (const std::string& line : lines)
        io.say(line);
    return printed(io, "");
}

// Why -s auto takes no size of a guess whose first does not lead clearly.
std::string unclear_reason(const size_guess& guess)
{
    const size_candidate& best = guess.candidates.front();
    switch (guess.verdict) {
    case guess_verdict::too_few:
        return "its bytes cannot tell the size: its " + std::to_string(best.width * best.height) + " pixels are too few";
    case guess_verdict::cannot_tell:
        return "its bytes cannot tell the size";
    case guess_verdict::repeats:
        return "its rows repeat a pattern, which other sizes fit too";
    default:
        break;
    }
    // Pictures back to back, or one picture of them all, the bytes leave open.
    const auto pictures = std::find_if(guess.candidates.begin(), guess.candidates.end(), [&](const size_candidate& c) {
        return c.may_be_frames && c.frames > 1 && c.width == best.width && same_model(c, best) &&
               (c.height == best.height || c.height * c.frames == best.height);
    });
    if (!best.may_be_frames || pictures == guess.candidates.end())
        return "no size leads clearly";
    const size_candidate& first = *pictures;
    return "no size leads clearly: its bytes may be " + std::to_string(first.frames) + " pictures of " +
           std::to_string(first.width) + "x" + std::to_string(first.height) + " back to back or one of " +
           std::to_string(first.width) + "x" + std::to_string(first.height * first.frames) +
           " (" + reading_options(first) + " takes the first)";
}

// Why the input could not be guessed from: a stream is read once, front to back, and
// a guess reads a file at many places.
std::string guess_failure_text(const input_guess& found)
{
    std::string text = failure_text(found.failed);
    if (found.a_stream)
        text += "; a size is guessed from bytes all through a file: save a stream to a file, or give -s";
    return text;
}

}  // namespace

int run_guess(const reporter& io, const std::string& name, const screen* show, const conversion_limits& limits,
              const given_model& given)
{
    const std::optional<named_image> named = operand_image(name, true);
    if (named && !record_of(named->kind).raw) {
        const layout_record& record = record_of(named->kind);
        input_file file;
        if (failure f = open_input(file, file_names(*named).front(), stream_inputs::read))
            return failed(io, failure_text(f));
        std::int64_t width = 0, height = 0;
        if (const failure f = record.header_size(file, width, height))
            return failed(io, failure_text(f));
        // The header's size as it says it, even a negative one that a conversion refuses.
        return printed(io, std::to_string(width) + "x" + std::to_string(height) + " " + record.name + "  from its header\n");
    }
    // A file named in no layout, as NAME.raw, is guessed among the raw layouts of one file.
    const layout kind = named ? named->kind : layout::rgb;
    const bool plane_files = kind == layout::planes;
    const std::vector<std::string> names = named ? file_names(*named) : std::vector<std::string>{name};
    const input_guess found = guess_input(names, layouts_guessed_with(kind), given);
    if (found.failed)
        return failed(io, guess_failure_text(found));
    const std::optional<layout> as_named = named ? std::optional<layout>(kind) : std::nullopt;
    const size_guess guess = guess_as_named(found.guess, as_named);
    if (given.any() && guess.candidates.empty())
        return failed(io, no_candidate_reason(found, names, as_named, given));
    if (const std::optional<std::string> reason = given.any() ? std::nullopt : nothing_fits(found, kind, limits))
        return failed(io, shown_name(names.front()) + ": " + *reason);
    if (named && !plane_files)
        if (const std::optional<layout> looks = clearly_another_layout(found.guess, guess, kind))
            io.explain(shown_name(names.front()) + " looks " + record_of(*looks).words + ": " +
                       rename_advice(*looks, named->base_name));
    return print_guess(io, guess, names, show, limits, given);
}

std::optional<guessed_raw> guessed_size(const reporter& io, const named_image& from, bool layout_named,
                                       const conversion_limits& limits, const given_model& given)
{
    const std::vector<std::string> names = file_names(from);
    const input_guess found = guess_input(names, layouts_guessed_with(from.kind), given);
    const std::optional<layout> as_named = layout_named ? std::optional<layout>(from.kind) : std::nullopt;
    const size_guess guess = guess_as_named(found.guess, as_named);
    const std::string name = shown_name(names.front());
    std::optional<std::string> reason;
    if (found.failed)
        reason = guess_failure_text(found);
    else if (given.any() && guess.candidates.empty())
        reason = no_candidate_reason(found, names, as_named, given);
    else if (!given.any() && (reason = nothing_fits(found, from.kind, limits)))
        *reason = name + ": " + *reason;
    else if (!takes_the_first(guess))
        reason = name + ": " + unclear_reason(guess) + "; sizes that fit: " + sizes_text(guess) + "; give one with -s";
    if (reason) {
        io.explain(*reason);
        return std::nullopt;
    }
    const size_candidate& best = guess.candidates.front();
    const result<image_geometry, std::string> accepted =
        accept_size(static_cast<std::int64_t>(best.width), static_cast<std::int64_t>(best.height), limits);
    if (!accepted) {
        io.explain(name + ": " + accepted.error());
        return std::nullopt;
    }
    return guessed_raw{best.kind, *accepted, format_of(best), model_given(best, given)};
}

std::string size_hint(const named_image& from)
{
    const input_guess found = guess_input(file_names(from), layouts_guessed_with(from.kind));
    const size_guess guess = guess_as_named(found.guess, from.kind);
    if (found.failed || guess.candidates.empty() || guess.verdict == guess_verdict::cannot_tell ||
        guess.verdict == guess_verdict::too_few)
        return {};
    return " (try " + reading_options(guess.candidates.front()) + ")";
}

}  // namespace rgbconv
