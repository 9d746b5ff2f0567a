// The raw file model of the command line (raw_options.hpp).

#include "raw_options.hpp"

#include "formats/quoting.hpp"
#include "numbers.hpp"

namespace rgbconv {

namespace {

// The first of the three given, as the reasons name it.
std::string first_given(const raw_file_model& model)
{
    // An offset of 0 counts as not given, so `--offset 0 --stride 600` is named as --stride.
    // --frame is the fallback with no test of its own, so this may be called only for a model in
    // which at least one of the three is set.
    return model.offset != 0 ? "--offset" : model.stride ? "--stride" : "--frame";
}

result<sample_format, std::string> format_named(const std::optional<std::string>& name, const char* option)
{
    if (!name)
        return packed_rgb24();
    if (const sample_format* format = find_sample_format(*name))
        return *format;
    // The list is built only once the lookup has failed. `names` is empty only before the first
    // format, so the spaces fall between names and not in front of them.
    std::string names;
    for (const sample_format& format : sample_formats())
        names += std::string(names.empty() ? "" : " ") + format.name;
    return std::string(option) + " " + always_quoted(*name) + " names no sample format; use one of " + names;
}

}  // namespace

result<sample_format, std::string> input_format_of(const request& parsed)
{
    return format_named(parsed.format, "-f");
}

result<sample_format, std::string> output_format_of(const request& parsed)
{
    return format_named(parsed.output_format, "-F");
}

std::optional<std::string> format_refusal(const named_image& image, const char* option,
                                          const std::optional<std::string>& shown)
{
    // rgb24 is also what an option left out gives, so it passes for every kind of image, headered
    // ones included.
    if (image.format == packed_rgb24())
        return std::nullopt;
    const layout_record& record = record_of(image.kind);
    // value_or evaluates its argument even when `shown` is set, so file_names(image) must give at
    // least one name in either case.
    const std::string name = shown.value_or(shown_name(file_names(image).front()));
    // Asked before `refuses`, so a layout is asked about a format only when it is a raw one.
    if (!record.raw)
        return std::string(option) + " " + image.format.name + " describes a raw file; " + name + " is " + record.words +
               ", whose header says how its samples lie";
    if (const char* refused = record.refuses(image.format))
        return std::string(option) + " " + image.format.name + " does not fit " + name + ": " + refused;
    return std::nullopt;
}

bool raw_model_given(const request& parsed)
{
    return parsed.offset || parsed.stride || parsed.frame;
}

result<raw_file_model, std::string> raw_model_of(const request& parsed)
{
    raw_file_model model;
    if (parsed.offset) {
        // Parsed into a local first because model.offset is a plain number; stride and frame below
        // are optionals and can take the result directly.
        const std::optional<std::uint64_t> offset = parse_count(*parsed.offset);
        if (!offset)
            return "--offset " + always_quoted(*parsed.offset) + " is not a number of bytes, such as --offset 512";
        model.offset = *offset;
    }
    // The assignment inside the condition stores the parsed number, and the `!` tests whether
    // there is one, not its value. An option left out stops at the first operand, and the member
    // stays empty.
    if (parsed.stride && !(model.stride = parse_count(*parsed.stride)))
        return "--stride " + always_quoted(*parsed.stride) + " is not a number of bytes, such as --stride 5504";
    if (parsed.frame && !(model.frame = parse_count(*parsed.frame)))
        return "--frame " + always_quoted(*parsed.frame) + " is not a picture's number from 0, such as --frame 1";
    return model;
}

given_model given_of(const request& parsed)
{
    given_model given;
    if (parsed.format)
        given.format = find_sample_format(*parsed.format);
    // Where any of the three cannot be read, the whole model is left out, not only the bad option.
    if (const result<raw_file_model, std::string> model = raw_model_of(parsed)) {
        // model->offset is 0 both when the option is absent and when it is given as 0, so the
        // option itself is tested. Stride and frame carry their own absence and are copied as they
        // are.
        if (parsed.offset)
            given.offset = model->offset;
        given.stride = model->stride;
        given.frame = model->frame;
    }
    return given;
}

std::optional<std::string> raw_model_refusal(const named_image& from, const image_geometry& g)
{
    if (from.raw.packed())
        return std::nullopt;
    const layout_record& record = record_of(from.kind);
    const std::string name = shown_name(file_names(from).front());
    if (!record.raw)
        return first_given(from.raw) + " describes a raw input; " + name + " is " + record.words +
               ", whose header places its pixels";
    const std::uint64_t line = g.width * record.lines_in(from.format).pixel_bytes;  // within 64 bits: the size was accepted
    // A stride equal to the row is accepted, as rows then follow without a gap. At a width of 640
    // and 3 bytes a pixel the row is 1920 bytes, so 1919 is refused and 1920 passes.
    if (from.raw.stride && *from.raw.stride < line)
        return "--stride " + std::to_string(*from.raw.stride) + " is less than a row: a row of " + name + " at " +
               std::to_string(g.width) + "x" + std::to_string(g.height) + " is " + std::to_string(line) + " bytes";
    return std::nullopt;
}

}  // namespace rgbconv
