/*
 * Holds the command line's options as one constant table and hands it out as a span. A row ties an
 * option's names to a member of `request`: value_of points to the text member that takes its
 * value, turns_on to the flag that a switch sets. The same row carries the words for usage errors
 * and for --help, which needs no list of its own. Values are kept as text, so the table itself
 * checks no number, size or layout.
 */
#include "options.hpp"

#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

// The order of the rows is the order of --help. Designated initialisers must follow the order in
// which command_option declares its members, and a member left out keeps its default, null or 0.
// -o and -j have no help, which drops them from the list, as the text of -t describes both. The
// help starts after 27 characters of a line of 79, so 52 are left for the text; a "\n" in it, as
// in --guess, forces a break.
constexpr command_option options[] = {
    {.long_name = "size",
     .short_name = 's',
     .value = "WIDTHxHEIGHT",
     .needs = "a size",
     .example = "640x480",
     .given_twice = "the size is given twice; give -s once",
     .value_of = &request::size,
     .help = "the image size in pixels, such as 640x480; or auto: the size that the input's bytes show, if they "
             "show one clearly, with -f, --offset, --stride and --frame taken as given"},
    {.long_name = "guess",
     .turns_on = &request::guess,
     .operand = "FILE",
     .help = "list the sizes, layouts and sample formats that fit a raw FILE, likeliest first (the layout of a\n"
             "NAME.raw too), with the row stride, header offset and frames its bytes show, of those that agree with "
             "-f, --offset, --stride and --frame where given; the first says \"likeliest, clearly\" where -s auto "
             "takes it; with --show, draw the first three"},
    {.long_name = "show",
     .turns_on = &request::show,
     .operand = "FILE",
     .help = "draw the picture at the terminal, scaled down to its width (COLUMNS) and height (LINES), in 24-bit colour where "
             "COLORTERM says truecolor, else in 256 colours, or in shades of characters where NO_COLOR is set or TERM is dumb"},
    {.short_name = 't',
     .value = "LAYOUT",
     .needs = "a value",
     .example = "bmp",
     .value_of = &request::to,
     .help = "convert each FILE to LAYOUT ({layouts}), beside it or in DIR (-o), its base name kept; N at a time "
             "(-j, all processors by default)"},
    {.short_name = 'o', .value = "DIR", .needs = "a value", .example = "converted", .value_of = &request::folder},
    {.short_name = 'j', .value = "N", .needs = "a value", .example = "4", .value_of = &request::jobs},
    {.long_name = "compression",
     .value = "N",
     .needs = "a level",
     .example = "9",
     .value_of = &request::compression,
     .help = "how a PNG output is deflated: 0 stored, 1 fastest, 2 (the default) runs alone, 3 to 9 a "
             "search for repeats as well, for drawings"},
    {.long_name = "offset",
     .value = "BYTES",
     .needs = "a number of bytes",
     .example = "512",
     .value_of = &request::offset,
     .help = "a raw input's header: BYTES skipped before its picture"},
    {.long_name = "stride",
     .value = "BYTES",
     .needs = "a number of bytes",
     .example = "5504",
     .value_of = &request::stride,
     .help = "a raw input's rows are BYTES apart, the padding after each ignored (each plane's rows in .rgb and the "
             "plane files, each line of a .cli row); at least a row"},
    {.long_name = "frame",
     .value = "N",
     .needs = "a picture's number",
     .example = "1",
     .value_of = &request::frame,
     .help = "read picture N, from 0, of a raw input that holds several of the size back to back"},
    {.long_name = "format",
     .short_name = 'f',
     .value = "FORMAT",
     .needs = "a sample format",
     .example = "rgba",
     .value_of = &request::format,
     .help = "how a raw input's samples lie in each pixel (rgb24 unless given; the formats are listed below)"},
    {.long_name = "output-format",
     .short_name = 'F',
     .value = "FORMAT",
     .needs = "a sample format",
     .example = "rgba",
     .value_of = &request::output_format,
     .help = "how a raw output's samples lie in each pixel (rgb24 unless given)"},
    {.long_name = "help", .short_name = 'h', .turns_on = &request::help, .help = "show this help and exit"},
    {.long_name = "version", .turns_on = &request::version, .help = "show the version and exit"},
};

// The default is typed as 2 in the text above, so a change of the constant stops the build until
// the text and this check are changed too.
static_assert(png_default_compression == 2, "the help of --compression names the default");

}  // namespace

std::span<const command_option> command_options()
{
    // The table has static storage, so the span stays valid after the call.
    return options;
}

}  // namespace rgbconv
