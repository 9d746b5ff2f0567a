#include "command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "formats/engine/conversion.hpp"
#include "formats/quoting.hpp"
#include "arguments.hpp"
#include "batch_command.hpp"
#include "batch_outputs.hpp"
#include "guess_command.hpp"
#include "help.hpp"
#include "layout_names.hpp"
#include "operands.hpp"
#include "raw_options.hpp"
#include "show_command.hpp"
#include "numbers.hpp"
#include "reporter.hpp"

#ifndef RGBCONV_VERSION
#error "the build gives RGBCONV_VERSION, the project's version"
#endif

namespace rgbconv {

namespace {

int usage_error(const reporter& io, const std::string& reason)
{
    io.usage_error(reason);
    return exit_usage;
}

// "photo.rgb: a raw file holds no size; give it with -s WIDTHxHEIGHT (try -s 640x480)":
// the reason a raw input is refused when no size is given, told before it is opened;
// nothing for any other input.
std::optional<std::string> missing_size(const request& parsed, const named_image& from)
{
    if (parsed.size || !record_of(from.kind).raw)
        return std::nullopt;
    // The hint is the guess of a packed file.
    return shown_name(file_names(from).front()) + ": a raw file holds no size; give it with -s WIDTHxHEIGHT" +
           (from.raw.packed() ? size_hint(from) : std::string());
}

// An input opened, and the size it is converted at.
struct sized_input {
    image_input in;
    image_geometry geometry;
};

// Opens the input at its size: `size` where given, else for a raw input the one its
// bytes show (-s auto) with the model `given`, in the layout they show where
// `layout_named` is false, else its header's, which a stream gives once. Nothing when
// either is refused, the reason told on `io`.
std::optional<sized_input> open_with_size(const reporter& io, named_image from, std::optional<image_geometry> size,
                                          const conversion_limits& limits, const given_model& given,
                                          bool layout_named = true)
{
    const layout_record& record = record_of(from.kind);
    if (!size && record.raw) {
        const std::optional<guessed_raw> guessed = guessed_size(io, from, layout_named, limits, given);
        if (!guessed)
            return std::nullopt;
        from.kind = guessed->kind;
        from.format = guessed->format;
        from.raw = guessed->model;
        size = guessed->geometry;
    }
    sized_input opened;
    if (const failure f = open_image(from, opened.in, stream_inputs::read)) {
        io.explain(f);
        return std::nullopt;
    }
    if (size) {
        opened.geometry = *size;
        return opened;
    }
    std::int64_t width = 0, height = 0;
    if (const failure f = record.header_size(opened.in.files.front(), width, height)) {
        io.explain(f);
        return std::nullopt;
    }
    const result<image_geometry, std::string> accepted = accept_size(width, height, limits);
    if (!accepted) {
        io.explain(shown_name(file_names(from).front()) + ": " + accepted.error());
        return std::nullopt;
    }
    opened.geometry = *accepted;
    return opened;
}

// The compression level of --compression, unset where it is not given, or the usage
// error's reason.
result<std::optional<int>, std::string> compression_of(const request& parsed)
{
    if (!parsed.compression)
        return std::optional<int>{};
    std::int32_t level = 0;
    if (!parse_int32(*parsed.compression, level) || level < 0 || level > 9)
        return "--compression " + always_quoted(*parsed.compression) + " is not a level from 0 (stored) to 9";
    return std::optional<int>{level};
}

// "photo.gif: the extension names no layout; use .rgb, ..."
std::string names_no_layout(const std::string& name)
{
    return shown_name(name) + ": the extension names no layout; use " + known_extensions();
}

// Converts, then gives the warnings and the reason of a failure.
int convert_and_report(const reporter& io, image_input& in, const named_image& to, const image_geometry& g,
                       const conversion_limits& limits)
{
    std::vector<std::string> warnings;
    const failure result = convert_image(in, to, g, warnings, limits.band_bytes, wrong_length::refused);
    for (const std::string& warning : warnings)
        io.explain(warning);
    return result ? failed(io, failure_text(result)) : exit_success;
}

// The image of an operand, or the usage error's reason that it names none.
std::optional<named_image> operand_or_reason(const std::string& operand, bool input, std::string& reason)
{
    std::optional<named_image> image = operand_image(operand, input);
    if (!image)
        reason = operand == "-" ? standard_stream_needs_a_layout(input) : names_no_layout(operand);
    return image;
}

// The output of one file of -t: beside it, or in `folder`, under its base name.
named_image output_of_one(const request& parsed, const named_image& from, layout to_kind)
{
    std::string base_name = from.base_name;
    if (parsed.folder) {
        const std::size_t slash = base_name.rfind('/');
        base_name = *parsed.folder + "/" + (slash == std::string::npos ? base_name : base_name.substr(slash + 1));
    }
    return {.kind = to_kind, .base_name = base_name, .compression = *compression_of(parsed),
            .format = *output_format_of(parsed)};
}

// The files one file of -t writes; nothing where it writes none (it is of the layout
// already, or names no image).
std::vector<std::string> outputs_of_one(const request& parsed, const std::string& file, layout to_kind)
{
    const std::optional<named_image> from = operand_image(file, true);
    if (!from || names_a_standard_stream(*from) || from->kind == to_kind)
        return {};
    return file_names(output_of_one(parsed, *from, to_kind));
}

// One file of -t: converted beside itself, or into `folder`, under its base name.
int convert_one_of_many(const reporter& io, const request& parsed, const std::string& file, layout to_kind,
                        const std::optional<image_geometry>& given, const conversion_limits& limits)
{
    std::string reason;
    std::optional<named_image> from = operand_or_reason(file, true, reason);
    if (!from)
        return failed(io, reason);
    from->raw = *raw_model_of(parsed);
    from->format = *input_format_of(parsed);
    if (names_a_standard_stream(*from))
        return failed(io, "-t writes each file's conversion beside it; standard input is no file");
    if (from->kind == to_kind) {
        io.explain(shown_name(file) + " is " + record_of(to_kind).name + " already; it is left as it is");
        return exit_success;
    }
    if (const std::optional<std::string> reason = missing_size(parsed, *from))
        return failed(io, *reason);  // one of many files: a failure of its own
    std::optional<sized_input> opened = open_with_size(io, *from, given, limits, given_of(parsed));
    if (!opened)
        return exit_failure;
    return convert_and_report(io, opened->in, output_of_one(parsed, *from, to_kind), opened->geometry, limits);
}

// --guess FILE, with the model given checked as a conversion checks it and taken as facts.
int guess_with_model(const reporter& io, const request& parsed, const screen& at, const conversion_limits& limits)
{
    const result<raw_file_model, std::string> raw = raw_model_of(parsed);
    if (!raw)
        return usage_error(io, raw.error());
    const result<sample_format, std::string> in_format = input_format_of(parsed);
    if (!in_format)
        return usage_error(io, in_format.error());
    const std::string& name = parsed.operands.front();
    if (std::optional<named_image> named = operand_image(name, true)) {
        named->raw = *raw;
        named->format = *in_format;
        if (std::optional<std::string> refused = format_refusal(*named, "-f"))
            return usage_error(io, *refused);
        if (std::optional<std::string> refused = raw_model_refusal(*named, image_geometry{}))
            return usage_error(io, *refused);
    }
    return run_guess(io, name, parsed.show ? &at : nullptr, limits, given_of(parsed));
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const conversion_limits& limits, const screen& at)
{
    const reporter io(out, err);
    const parsed_arguments arguments = parse_arguments(args);
    const request& parsed = arguments.parsed;
    if (!arguments.usage_error.empty())
        return usage_error(io, arguments.usage_error);
    if (parsed.help)
        return printed(io, help_text());
    if (parsed.version)
        return printed(io, "rgbconv " RGBCONV_VERSION "\n");
    if (parsed.guess && parsed.operands.front() == "-")
        return usage_error(io, standard_stream_needs_a_layout(true));
    if (parsed.guess)
        return guess_with_model(io, parsed, at, limits);

    // A size as given, checked before the files, so that "-s 640 480" is told about its size.
    std::optional<image_geometry> geometry;
    if (parsed.size && parsed.size != "auto") {
        const result<typed_size, std::string> typed = parse_size(*parsed.size);
        if (!typed)
            return usage_error(io, typed.error());
        const result<image_geometry, std::string> accepted = accept_size(typed->width, typed->height, limits);
        if (!accepted)
            return usage_error(io, accepted.error());
        geometry = *accepted;
    }

    const result<std::optional<int>, std::string> compression = compression_of(parsed);
    if (!compression)
        return usage_error(io, compression.error());
    const result<raw_file_model, std::string> raw = raw_model_of(parsed);
    if (!raw)
        return usage_error(io, raw.error());
    const result<sample_format, std::string> in_format = input_format_of(parsed);
    if (!in_format)
        return usage_error(io, in_format.error());
    const result<sample_format, std::string> out_format = output_format_of(parsed);
    if (!out_format)
        return usage_error(io, out_format.error());
    // The model checked against an input named, before it is opened; the size checked
    // first where none is given.
    const auto model_refused = [&](named_image& from) -> std::optional<std::string> {
        from.raw = *raw;
        from.format = *in_format;
        if (std::optional<std::string> refused = format_refusal(from, "-f"))
            return refused;
        if (record_of(from.kind).raw && !geometry)
            return missing_size(parsed, from);
        return raw_model_refusal(from, geometry.value_or(image_geometry{}));
    };

    const std::vector<std::string>& files = parsed.operands;
    if (parsed.to) {
        const std::optional<layout> to_kind = layout_named(*parsed.to);
        if (!to_kind)
            return usage_error(io, "-t " + always_quoted(*parsed.to) + " names no layout; use " + layout_names());
        std::int32_t jobs = static_cast<std::int32_t>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        if (parsed.jobs && (!parse_int32(*parsed.jobs, jobs) || jobs < 1))
            return usage_error(io, "-j " + always_quoted(*parsed.jobs) + " is not a number of files at a time, such as -j 4");
        if (files.empty())
            return usage_error(io, "-t " + *parsed.to + " needs the files to convert");
        if (const std::optional<std::string> refused =
                format_refusal({.kind = *to_kind, .base_name = {}, .format = *out_format}, "-F",
                               "each output of -t " + std::string(record_of(*to_kind).name)))
            return usage_error(io, *refused);
        if (raw_model_given(parsed) || parsed.format)
            for (const std::string& file : files) {
                std::optional<named_image> from = operand_image(file, true);
                if (from && (!record_of(from->kind).raw || geometry || parsed.size == "auto"))
                    if (const std::optional<std::string> refused = model_refused(*from))
                        return usage_error(io, *refused);
            }
        if (parsed.folder)
            if (const std::optional<std::string> reason = made_folder(*parsed.folder))
                return failed(io, *reason);
        // Two files that would write one output are refused, both, before either is converted.
        const std::vector<std::string> apart = files_with_outputs_apart(
            io, files, [&](const std::string& file) { return outputs_of_one(parsed, file, *to_kind); });
        const int status = run_batch(io, apart, static_cast<unsigned>(jobs), [&](const reporter& each, const std::string& file) {
            return convert_one_of_many(each, parsed, file, *to_kind, geometry, limits);
        });
        return apart.size() == files.size() ? status : exit_failure;
    }
    std::string reason;
    if (parsed.show) {
        std::optional<named_image> shown = operand_or_reason(files[0], true, reason);
        if (!shown)
            return usage_error(io, reason);
        if (const std::optional<std::string> refused = model_refused(*shown))
            return usage_error(io, *refused);
        if (const std::optional<std::string> missing = missing_size(parsed, *shown))
            return usage_error(io, *missing);
        std::optional<sized_input> opened = open_with_size(io, *shown, geometry, limits, given_of(parsed));
        if (!opened)
            return exit_failure;
        return show_image(io, opened->in, opened->geometry, at, limits);
    }
    if (files.size() < 2)
        return usage_error(io, files.empty() ? "missing the input and the output file"
                                             : "missing the output file after " + always_quoted(files[0]));
    if (files.size() > 2)
        return usage_error(io, "one input and one output file are converted; " + always_quoted(files[2]) + " is one too many");
    // An input named by no extension may still begin as a BMP, PPM or PNG file does, or
    // with -s auto be a raw file of the layout its bytes show; an output has no bytes yet.
    std::optional<named_image> from = operand_or_reason(files[0], true, reason);
    const bool layout_named = from.has_value();
    if (!from && parsed.size == "auto" && files[0] != "-")
        from = named_image{layout::rgb, files[0], {files[0]}};
    if (!from)
        return usage_error(io, reason);
    // The layout that -s auto finds for a file named in none is one that holds the format given.
    if (const std::optional<std::string> refused = layout_named ? model_refused(*from) : std::nullopt)
        return usage_error(io, *refused);
    if (!layout_named) {
        from->raw = *raw;
        from->format = *in_format;
    }
    std::optional<named_image> to = operand_or_reason(files[1], false, reason);
    if (!to)
        return usage_error(io, reason);
    to->compression = *compression;
    to->format = *out_format;
    if (const std::optional<std::string> refused = format_refusal(*to, "-F"))
        return usage_error(io, *refused);

    if (const std::optional<std::string> missing = missing_size(parsed, *from))
        return usage_error(io, *missing);
    std::optional<sized_input> opened = open_with_size(io, *from, geometry, limits, given_of(parsed), layout_named);
    if (!opened)
        return exit_failure;
    return convert_and_report(io, opened->in, *to, opened->geometry, limits);
}

}  // namespace rgbconv
