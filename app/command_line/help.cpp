/*
 * Builds the text of --help as one string. The usage, examples and exit statuses are fixed
 * literals; the lists between them are made at each call from the tables of layouts, options and
 * sample formats, and so follow those tables. Paragraphs and option descriptions pass through one
 * word wrapper, whose output ends in a line break, so a bare "\n" between sections gives a blank
 * line. The layouts' own help is not wrapped: its records must break their lines themselves.
 */
#include "help.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "layout_names.hpp"
#include "formats/sample_formats.hpp"
#include "options.hpp"

namespace rgbconv {

namespace {

// The number of layouts is typed by hand here, so unlike the lists read from the records it does
// not follow a new one.
constexpr const char* help_before_layouts =
    "Usage: rgbconv\n"
    "  or:  rgbconv [-s WIDTHxHEIGHT|auto] [-f FORMAT] [-F FORMAT] INPUT OUTPUT\n"
    "  or:  rgbconv --guess [--show] FILE\n"
    "  or:  rgbconv --show [-s WIDTHxHEIGHT|auto] FILE\n"
    "  or:  rgbconv -t LAYOUT [-s WIDTHxHEIGHT|auto] [-o DIR] [-j N] FILE...\n"
    "Convert an image between nine layouts, and a raw one between sample formats.\n"
    "\n"
    "With no arguments, rgbconv shows a numbered menu of conversions and asks for a\n"
    "base name (without extension) and the image size.\n"
    "\n"
    "With two files, rgbconv converts INPUT to OUTPUT, each layout named by the\n"
    "file's extension:\n";

// The leading line break parts the examples from the paragraph on formats. The doubled backslash
// in the first example leaves a \n for the shell's printf to expand.
constexpr const char* help_after_options =
    "\n"
    "Examples:\n"
    "  printf '4 photo 640 480 0\\n' | rgbconv   the menu's row 4: .rgb to .bmp\n"
    "  rgbconv -s 640x480 photo.cpi photo.bmp   pixel interleaved to BMP\n"
    "  rgbconv photo.bmp photo.r                BMP to photo.r, photo.g, photo.b\n"
    "  rgbconv --guess dump.raw                 what size and layout dump.raw holds\n"
    "  rgbconv -s auto photo.cli photo.bmp      line interleaved, of the size it has\n"
    "  rgbconv -t bmp -o bmp *.ppm              every PPM file to BMP, in folder bmp\n"
    "  rgbconv photo.bmp photo.png              BMP to PNG\n"
    "  rgbconv -s 1366x768 -f bgra fb.cpi fb.png   a framebuffer's dump to PNG\n"
    "\n"
    "A conversion prints nothing when it succeeds (exit status 0). Otherwise it\n"
    "writes no file and gives the reason on standard error, with exit status 1\n"
    "when the conversion failed and 2 when the command line is wrong. --guess exits\n"
    "with 1 when no size fits the file.\n";

// "  NAME.r NAME.g NAME.b   one plane in each file; ...": each layout's files and what
// it is, from its record.
std::string layout_help_lines()
{
    constexpr std::size_t column = 25;
    std::string text;
    for (const layout_record& record : layout_records()) {
        std::string line = " ";
        for (const char* extension : record.extensions) {
            line += " NAME";
            line += extension;
        }
        // At least three spaces follow the names, and max keeps resize from cutting a long line.
        // NAME.r NAME.g NAME.b with its indent takes 22 characters, so 22 + 3 just reaches the
        // column, 25.
        line.resize(std::max(line.size() + 3, column), ' ');
        for (const char* ch = record.help; *ch != '\0'; ++ch) {
            line += *ch;
            if (*ch == '\n')
                line.append(column, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// The words of `text` in lines of at most 79 characters, the first after `line`, the
// others indented to `column`; a line break in `text` ends a line there.
std::string wrapped(std::string_view text, std::string line, std::size_t column)
{
    constexpr std::size_t width = 79;
    std::string lines;
    bool line_has_a_word = false;
    std::size_t at = 0;
    // `at` may equal the size: an empty text still gives `line` by itself, and a text that ends in
    // a line break gives one more line of just the indent.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the space before the word: after 70 characters a word of 8 still fits in 79,
        // and one of 9 goes to the next line. A word is not split, so one longer than the width
        // runs past it.
        if (line_has_a_word && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.assign(column, ' ');
            line_has_a_word = false;
        }
        line.append(line_has_a_word ? " " : "").append(word);
        line_has_a_word = true;
        if (end == text.size() || text[end] == '\n') {
            lines += line + "\n";
            line.assign(column, ' ');
            line_has_a_word = false;
        }
        at = end + 1;
    }
    return lines;
}

// "  -s, --size=WIDTHxHEIGHT", "      --guess FILE", "  -t LAYOUT": an option as
// --help shows it.
std::string option_head(const command_option& option)
{
    // Without a short name, these four spaces and the two below take the place of "  -s, ", so
    // that the long names line up after six characters.
    std::string head = option.short_name != 0 ? std::string("  -") + option.short_name : "    ";
    if (option.long_name)
        head.append(option.short_name != 0 ? ", --" : "  --").append(option.long_name);
    if (option.value)
        head.append(option.long_name ? "=" : " ").append(option.value);
    if (option.operand)
        head.append(" ").append(option.operand);
    return head;
}

// Each option that --help describes and what it does, from the table of options.
std::string option_help_lines()
{
    constexpr std::size_t column = 27;
    constexpr std::string_view layouts = "{layouts}";
    std::string text;
    for (const command_option& option : command_options()) {
        if (!option.help)
            continue;
        std::string help = option.help;
        // Filled in before wrapping, so that the names count towards the line width; just the
        // first {layouts} in a text is replaced.
        if (const std::size_t at = help.find(layouts); at != std::string::npos)
            help.replace(at, layouts.size(), layout_names(", "));
        std::string head = option_head(option);
        // "  -s, --size=WIDTHxHEIGHT" has 25 characters and with two spaces reaches 27 exactly. "
        // -F, --output-format=FORMAT" has 28, so its text starts after 30 and the lines below it
        // after 27.
        head.resize(std::max(head.size() + 2, column), ' ');
        text += wrapped(help, head, column);
    }
    return text;
}

// "The raw layouts hold no size, ... A BMP or PPM file's size comes from its header, ..."
std::string sizes_help()
{
    std::vector<std::string> with_a_header;
    for (const layout_record& record : layout_records())
        if (!record.raw)
            with_a_header.emplace_back(record.words);
    return wrapped("The raw layouts hold no size, so give it with -s; a raw input must hold exactly the bytes of that "
                   "size. A " +
                       listed(with_a_header, " or ") +
                       " file's size comes from its header, and must agree with -s when both are given.",
                   "", 0);
}

// "A layout's name and a colon give any file that layout, ...: rgb:-, cpi:-, ..."
std::string streams_help()
{
    return wrapped("A layout's name and a colon give any file that layout, whatever its extension (bmp:photo.dat); "
                   "before - they name standard input or output: " +
                       standard_stream_forms() + ". Pipes and FIFOs are read and written front to back.",
                   "", 0);
}

// "Sample formats of a raw file (-f, -F), and the bytes of a pixel: rgb24 bgr24 3; ...":
// the formats in their table's order, those of a pixel size together.
std::string formats_help()
{
    std::string text = "Sample formats of a raw file (-f, -F), and the bytes of a pixel:";
    const std::span<const sample_format> formats = sample_formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        text.append(" ").append(formats[i].name);
        // A group ends where the next format differs in pixel size or packing, so the table must
        // keep like formats side by side; apart, they would show as two groups. The end of the
        // table is tested first, so that no format past it is read.
        const bool last_of_size = i + 1 == formats.size() || formats[i + 1].pixel_bytes() != formats[i].pixel_bytes() ||
                                  formats[i + 1].packed() != formats[i].packed();
        if (last_of_size)
            text.append(" ")
                .append(std::to_string(formats[i].pixel_bytes()))
                .append(formats[i].packed() ? " (pixel interleave only)" : "")
                .append(i + 1 == formats.size() ? "." : ";");
    }
    // 255 x 257 is 65535, so the full value of an 8-bit sample becomes the full value of a 16-bit
    // one, and back.
    return wrapped(text + " A 0 is padding, ignored when read and written as 255. In .rgb and .cli files each "
                          "sample has a plane or a line of its own; the plane files take a format's sample size only. "
                          "Grey is written from colour as its luma; 16-bit samples become 8-bit as round(v / 257), and "
                          "8-bit ones 16-bit as v x 257; alpha is dropped where an output has none and opaque where an input has none.",
                   "", 0);
}

}  // namespace

std::string help_text()
{
    return help_before_layouts + layout_help_lines() + sizes_help() + "\n" + streams_help() + "\n" +
           option_help_lines() + "\n" + formats_help() + help_after_options;
}

}  // namespace rgbconv
