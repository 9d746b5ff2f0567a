/*
 * Reads the arguments, then either prints the help, the version or a guess of a file's size, or
 * converts one input file to one output file. The arguments first become a request; sizes, file
 * count and extensions are checked before a file is opened, so that a mistake in the command line
 * ends with the usage status early. The image size then comes from -s, from a guess over the
 * input's bytes or from a BMP header, and has to pass accept_size before convert_image gets it.
 * Functions that can fail report the reason themselves and return the exit status, which their
 * callers hand on unchanged.
 */
#include "command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

#include "console_input.hpp"
#include "formats/conversion.hpp"
#include "formats/input_guess.hpp"
#include "formats/quoting.hpp"
#include "reasons.hpp"

#ifndef RGBCONV_VERSION
#error "the build gives RGBCONV_VERSION, the project's version"
#endif

namespace rgbconv {

namespace {

// The help is in two pieces because the lines between them are built from the layout records at
// run time.
constexpr const char* help_before_layouts =
    "Usage: rgbconv\n"
    "  or:  rgbconv [-s WIDTHxHEIGHT|auto] INPUT OUTPUT\n"
    "  or:  rgbconv --guess FILE\n"
    "Convert an image of 8-bit red, green and blue samples between five layouts.\n"
    "\n"
    "With no arguments, rgbconv shows a numbered menu of conversions and asks for a\n"
    "base name (without extension) and the image size.\n"
    "\n"
    "With two files, rgbconv converts INPUT to OUTPUT, each layout named by the\n"
    "file's extension:\n";

constexpr const char* help_after_layouts =
    "The raw layouts hold no size, so give it with -s; a raw input must hold exactly\n"
    "the bytes of that size. A BMP file's size comes from its header, and must agree\n"
    "with -s when both are given.\n"
    "\n"
    "  -s, --size=WIDTHxHEIGHT  the image size in pixels, such as 640x480; or auto:\n"
    "                           the size that the input's bytes show, if they show\n"
    "                           one clearly\n"
    "      --guess FILE         list the sizes and layouts that fit a raw FILE,\n"
    "                           likeliest first (the layout of a NAME.raw too)\n"
    "  -h, --help               show this help and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "Examples:\n"
    "  printf '4 photo 640 480 0\\n' | rgbconv   the menu's row 4: .rgb to .bmp\n"
    "  rgbconv -s 640x480 photo.cpi photo.bmp   pixel interleaved to BMP\n"
    "  rgbconv photo.bmp photo.r                BMP to photo.r, photo.g, photo.b\n"
    "  rgbconv --guess dump.raw                 what size and layout dump.raw holds\n"
    "  rgbconv -s auto photo.cli photo.bmp      line interleaved, of the size it has\n"
    "\n"
    "A conversion prints nothing when it succeeds (exit status 0). Otherwise it\n"
    "writes no file and gives the reason on standard error, with exit status 1\n"
    "when the conversion failed and 2 when the command line is wrong. --guess exits\n"
    "with 1 when no size fits the file.\n";

// "  NAME.r NAME.g NAME.b   one plane in each file; ...": each layout's files and what
// it is, from its record.
std::string layout_help_lines()
{
    // The column where the descriptions start. " NAME.r" three times after the leading space makes
    // 22 characters, and the gap of 3 ends at exactly 25; a shorter line is padded to 25, while a
    // longer one keeps its gap of 3 and starts its description further right.
    constexpr std::size_t column = 25;
    std::string text;
    for (const layout_record& record : layout_records()) {
        std::string line = " ";
        for (const char* extension : record.extensions)
            line += std::string(" NAME") + extension;
        line.resize(std::max(line.size() + 3, column), ' ');
        // A newline inside a record's help is followed by 25 spaces, so that the continued text
        // lines up under the description and not under the file names.
        for (const char* ch = record.help; *ch != '\0'; ++ch)
            line += *ch == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *ch);
        text += line + "\n";
    }
    return text;
}

std::string help_text()
{
    return help_before_layouts + layout_help_lines() + help_after_layouts;
}

// ".rgb, .r .g .b, .cpi, .cli or .bmp"
std::string known_extensions()
{
    const std::span<const layout_record> records = layout_records();
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The test for the first record comes before the one for the last, so a single record
        // would get no separator. With five, records two to four get ", " and the fifth gets " or
        // ".
        text += i == 0 ? "" : i + 1 == records.size() ? " or " : ", ";
        for (std::size_t j = 0; j < records[i].extensions.size(); ++j)
            text += (j == 0 ? "" : " ") + std::string(records[i].extensions[j]);
    }
    return text;
}

struct request {
    bool help = false;
    bool version = false;
    bool guess = false;
    // Kept as text, since "auto" is as valid here as numbers. An empty value, as from "--size=",
    // still counts as given and is refused later by parse_size.
    std::optional<std::string> size;  // as given
    std::vector<std::string> operands;
};

// Reads the options and operands; on a usage error, its reason. Options may come
// before or after the operands; "--" ends them.
std::optional<std::string> parse_arguments(const std::vector<std::string>& args, request& parsed)
{
    // Once set, even "--help" is taken as an operand, so a file whose name starts with a dash can
    // be given.
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The length test makes a lone "-" or an empty argument an operand, and comes before the
        // look at the first character.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            parsed.help = true;
        } else if (arg == "--version") {
            parsed.version = true;
        } else if (arg == "--guess") {
            parsed.guess = true;
        } else if (arg.starts_with("-s") || arg == "--size" || arg.starts_with("--size=")) {
            // Tested before the value is looked for, so "-s 1x1 -s" is told of the repetition and
            // not of a missing value.
            if (parsed.size)
                return "the size is given twice; give -s once";
            if (arg == "-s" || arg == "--size") {
                if (i + 1 == args.size())
                    return "option '" + arg + "' needs a size, such as " + arg + " 640x480";
                // The next argument is taken as the value whatever it looks like, and the
                // increment keeps the loop from reading it again. "-s --guess" therefore makes
                // "--guess" the size, which parse_size then refuses.
                parsed.size = args[++i];
            } else {
                // Cuts off the 7 characters of "--size=" or the 2 of "-s", so "-s640x480" and
                // "--size=640x480" both leave "640x480".
                parsed.size = arg.substr(arg.starts_with("--size=") ? 7 : 2);
            }
        } else if (arg.starts_with("--")) {
            return "unknown option " + always_quoted(arg);
        } else {
            return "unknown option " + always_quoted(arg.substr(0, 2));
        }
    }
    // Combinations are judged after the loop because options and operands may come in either
    // order.
    if ((parsed.help || parsed.version) && !parsed.operands.empty())
        return std::string(parsed.help ? "--help" : "--version") + " takes no file; " + always_quoted(parsed.operands[0]) +
               " is one too many";
    // With --help or --version these checks are skipped, since run_command_line answers those
    // before it looks at the guess. Past them, a request for a guess alone holds exactly one
    // operand.
    if (parsed.guess && !parsed.help && !parsed.version) {
        if (parsed.size)
            return "--guess finds the size; give no -s with it";
        if (parsed.operands.empty())
            return "--guess needs a file, such as --guess photo.rgb";
        if (parsed.operands.size() > 1)
            return "--guess takes one file; " + always_quoted(parsed.operands[1]) + " is one too many";
    }
    return std::nullopt;
}

bool all_digits(std::string_view text)
{
    // Refusing empty text is what makes "x480" and "640x" wrong; signs and spaces fail too, as
    // they are not digits.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// WIDTHxHEIGHT, two decimal numbers of digits only; on a usage error, its reason.
std::optional<std::string> parse_size(const std::string& text, std::int32_t& width, std::int32_t& height)
{
    // The split is at the first "x", so "640x480x2" leaves "480x2" as the height, which fails the
    // digit check.
    const std::size_t x = text.find('x');
    const std::string_view all(text);
    if (x == std::string::npos || !all_digits(all.substr(0, x)) || !all_digits(all.substr(x + 1)))
        return always_quoted(text) + " is not a size: give it as WIDTHxHEIGHT, such as 640x480";
    // Both sides are digits by now, so a number that cannot be read is reported as too large, not
    // as malformed.
    if (!parse_int32(all.substr(0, x), width) || !parse_int32(all.substr(x + 1), height))
        return always_quoted(text) + " is too large: a width or height is at most 2147483647";
    return std::nullopt;
}

// For mistakes in the command line itself: adds the pointer to --help and returns the usage
// status, so that a caller can report and return in one statement.
int usage_error(std::ostream& out, std::ostream& err, const std::string& reason)
{
    explain(out, err, reason);
    err << "Try 'rgbconv --help'.\n";
    err.flush();
    return exit_usage;
}

// For trouble with the files or their contents, where the help would be no use; hence no pointer
// to it and a different status.
int conversion_failed(std::ostream& out, std::ostream& err, const std::string& reason)
{
    explain(out, err, reason);
    return exit_failure;
}

int print(std::ostream& out, std::ostream& err, const char* text)
{
    out << text;
    // Output may sit in the stream's buffer, so a full disk may show up only at the flush; testing
    // the stream before it could report success for text that was lost.
    out.flush();
    if (out)
        return exit_success;
    explain(out, err, "standard output: it could not be written");
    return exit_failure;
}

// The lines --guess prints: the likeliest candidates, each with how it compares.
std::string guess_lines(const size_guess& guess)
{
    constexpr std::size_t shown = 5;
    // Needs at least one candidate. The others are compared with this first one, so the order of
    // the list matters.
    const size_candidate& best = guess.candidates.front();
    std::string text;
    for (std::size_t i = 0; i < std::min(shown, guess.candidates.size()); ++i) {
        const size_candidate& c = guess.candidates[i];
        std::string note;
        // The order of these tests matters: when the bytes cannot tell, a comparison would mean
        // nothing, so it is left out for all. Otherwise a size without rows is named before widths
        // are compared, and a candidate 1280 wide against a best of 640 reads "2 side by side".
        if (guess.verdict == guess_verdict::cannot_tell)
            note = i == 0 ? "fits; the bytes cannot tell the size: the picture is flat, striped, noise or one line"
                          : "fits";
        else if (i == 0)
            note = guess.verdict == guess_verdict::clear ? "likeliest, clearly" : "likeliest, but not clearly";
        else if (!c.shows_rows)
            note = "shows no rows";
        else if (is_rows_side_by_side(c, best))
            note = "rows of the first, " + std::to_string(c.width / best.width) + " side by side";
        else if (!(best.roughness > 0))
            note = "rougher";
        else {
            // Reached only when the best roughness is above zero, so the division is by a positive
            // number: 3.0 against 2.0 gives "1.5 times as rough".
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.1f", c.roughness / best.roughness);
            note = std::string(ratio) + " times as rough";
        }
        text += option_size_text(c.width, c.height) + " " + record_of(c.kind).name + "  " + note + "\n";
    }
    return text;
}

// Why no size fits a raw file whose guess has no candidate but lines, or none at all.
std::optional<std::string> nothing_fits(const input_guess& found, bool plane_files)
{
    const std::uint64_t bytes = found.file_bytes;
    // Zero is a multiple of 3, so an empty file would slip through the next test if it were not
    // caught here.
    if (bytes == 0)
        return std::string("the file is empty: no size fits");
    if (!plane_files && bytes % 3 != 0)
        return std::to_string(bytes) + " bytes, not a multiple of 3: no size fits";
    if (found.guess.verdict == guess_verdict::too_large)
        return std::to_string(bytes) + " bytes, too many for a guess of the size";
    // Three bytes make a pixel, except in plane files, where one byte of a file does. So 21
    // interleaved bytes are 7 pixels, which can only be a line of 7.
    if (only_lines_fit(found.guess)) {
        const std::string pixels = std::to_string(plane_files ? bytes : bytes / 3);
        return std::to_string(bytes) + " bytes are " + pixels + " pixels, a prime number: no size fits but a line of " +
               pixels + " pixels";
    }
    return std::nullopt;
}

int run_guess(std::ostream& out, std::ostream& err, const std::string& name)
{
    // Empty when the extension names no layout; the guess then covers several layouts and the
    // listing is not narrowed to one.
    const std::optional<named_image> named = image_named_by(name);
    if (named && named->kind == layout::bmp) {
        std::int64_t width = 0, height = 0;
        if (const failure f = read_bmp_size(name, width, height))
            return conversion_failed(out, err, failure_text(f));
        // The header's size as it says it, even a negative one that a conversion refuses.
        const std::string line = std::to_string(width) + "x" + std::to_string(height) + " bmp  from its header\n";
        return print(out, err, line.c_str());
    }
    // Naming one plane brings in all the files of its base name, which are guessed together.
    const bool plane_files = named && named->kind == layout::planes;
    const std::vector<std::string> names = plane_files ? file_names(layout::planes, named->base_name)
                                                       : std::vector<std::string>{name};
    const input_guess found = guess_input(names, layouts_guessed_with(plane_files ? layout::planes : layout::rgb));
    if (found.failed)
        return conversion_failed(out, err, failure_text(found.failed));
    if (const std::optional<std::string> reason = nothing_fits(found, plane_files))
        return conversion_failed(out, err, shown_name(names.front()) + ": " + *reason);
    // The bytes were compared in other layouts as well, so a clear winner that contradicts the
    // extension can be pointed out. That advice goes to the error stream, while the list on
    // standard output stays in the layout the name gives.
    if (named && !plane_files) {
        const size_candidate& best = found.guess.candidates.front();
        if (found.guess.verdict == guess_verdict::clear && best.kind != named->kind)
            explain(out, err, shown_name(name) + " looks " + record_of(best.kind).words + ": " +
                                  rename_advice(best.kind, named->base_name));
        return print(out, err, guess_lines(in_layout(found.guess, named->kind)).c_str());
    }
    return print(out, err, guess_lines(found.guess).c_str());
}

// The size of a raw input from its bytes, for -s auto: the guess when it leads clearly.
int guess_the_size(std::ostream& out, std::ostream& err, const named_image& from, const conversion_limits& limits,
                   std::optional<image_geometry>& geometry)
{
    const std::vector<std::string> names = file_names(from.kind, from.base_name);
    // Unlike --guess, this trusts the extension and tries just that layout, because the conversion
    // will read the file that way.
    const layout kinds[] = {from.kind};
    const input_guess found = guess_input(names, kinds);
    if (found.failed)
        return conversion_failed(out, err, failure_text(found.failed));
    const std::string name = shown_name(names.front());
    if (const std::optional<std::string> reason = nothing_fits(found, from.kind == layout::planes))
        return conversion_failed(out, err, name + ": " + *reason);
    // A close lead is not enough here, as a wrong size would give a garbled picture with no error;
    // the sizes that fit are listed for the user to choose from.
    if (found.guess.verdict != guess_verdict::clear)
        return conversion_failed(out, err,
                                 name + (found.guess.verdict == guess_verdict::close ? ": no size leads clearly"
                                                                                     : ": its bytes cannot tell the size") +
                                     "; sizes that fit: " + sizes_text(found.guess) + "; give one with -s");
    // A guessed size must pass the same limits as a typed one. Its refusal is a failed conversion,
    // not a usage error, since the user typed no size.
    const size_candidate& best = found.guess.candidates.front();
    std::string refused;
    if (!(geometry = accept_size(static_cast<std::int64_t>(best.width), static_cast<std::int64_t>(best.height), limits, refused)))
        return conversion_failed(out, err, name + ": " + refused);
    return exit_success;
}

// "; try -s 640x480": the likeliest size of a raw input given without one, where it
// can be read.
std::string size_hint(const named_image& from)
{
    const layout kinds[] = {from.kind};
    const input_guess found = guess_input(file_names(from.kind, from.base_name), kinds);
    // A file that cannot be read gives no hint and no error of its own, so the caller's message
    // about the missing size stands. A close lead is good enough for a suggestion.
    if (found.failed || found.guess.candidates.empty() || found.guess.verdict == guess_verdict::cannot_tell)
        return {};
    return " (try -s " + option_size_text(found.guess.candidates.front().width, found.guess.candidates.front().height) + ")";
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const conversion_limits& limits)
{
    request parsed;
    if (const std::optional<std::string> reason = parse_arguments(args, parsed))
        return usage_error(out, err, *reason);
    if (parsed.help)
        return print(out, err, help_text().c_str());
    if (parsed.version)
        return print(out, err, "rgbconv " RGBCONV_VERSION "\n");
    if (parsed.guess)
        return run_guess(out, err, parsed.operands.front());

    // A size as given, checked before the files, so that "-s 640 480" is told about its size.
    std::optional<image_geometry> geometry;
    std::string refused;
    // False when no size was given. With "auto" the geometry stays empty for now, to be filled
    // from the input below.
    const bool auto_size = parsed.size == "auto";
    if (parsed.size && !auto_size) {
        std::int32_t width = 0, height = 0;
        if (const std::optional<std::string> reason = parse_size(*parsed.size, width, height))
            return usage_error(out, err, *reason);
        if (!(geometry = accept_size(width, height, limits, refused)))
            return usage_error(out, err, refused);
    }

    const std::vector<std::string>& files = parsed.operands;
    if (files.size() < 2)
        return usage_error(out, err, files.empty() ? "missing the input and the output file"
                                                   : "missing the output file after " + always_quoted(files[0]));
    if (files.size() > 2)
        return usage_error(out, err, "one input and one output file are converted; " + always_quoted(files[2]) + " is one too many");
    std::optional<named_image> ends[2];
    for (std::size_t i = 0; i < 2; ++i)
        if (!(ends[i] = image_named_by(files[i])))
            return usage_error(out, err, shown_name(files[i]) + ": the extension names no layout; use " + known_extensions());
    const named_image& from = *ends[0];
    const named_image& to = *ends[1];

    // "auto" on a BMP file skips the guess and falls to the block below, which reads the header.
    // After a successful guess the geometry is set and that block is passed over.
    if (auto_size && from.kind != layout::bmp)
        if (const int status = guess_the_size(out, err, from, limits, geometry); status != exit_success)
            return status;
    if (!geometry) {
        if (from.kind != layout::bmp)
            return usage_error(out, err, shown_name(files[0]) + ": a raw file holds no size; give it with -s WIDTHxHEIGHT" +
                                             size_hint(from));
        // The header's numbers are read as 64-bit values and may be negative or huge, so
        // accept_size must judge them before they become a geometry.
        std::int64_t width = 0, height = 0;
        if (const failure f = read_bmp_size(files[0], width, height))
            return conversion_failed(out, err, failure_text(f));
        if (!(geometry = accept_size(width, height, limits, refused)))
            return conversion_failed(out, err, shown_name(files[0]) + ": " + refused);
    }

    std::vector<std::string> warnings;
    const failure failed = convert_image(from, to, *geometry, warnings, limits.band_bytes, wrong_length::refused);
    // Warnings are shown whether or not the conversion worked, ahead of the reason for a failure,
    // and do not change the exit status.
    for (const std::string& warning : warnings)
        explain(out, err, warning);
    return failed ? conversion_failed(out, err, failure_text(failed)) : exit_success;
}

}  // namespace rgbconv
