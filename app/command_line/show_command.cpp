/*
 * Draws images as terminal text: an opened image is read band by band into a preview sized to fit
 * the screen, which is then turned into text and written. show_image runs that path for one
 * picture. For several, layout_of divides the screen and side_by_side joins the lines of pictures
 * already drawn. A line limit of 0 means no limit throughout, so it is passed on as 0 and never
 * put through lines_left.
 */
#include "show_command.hpp"

#include <algorithm>

#include "command_line.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t least_columns_side_by_side = 16;
constexpr std::uint64_t columns_between = 2;

// The lines of a screen of `lines` left to pictures once `used` are taken; at least one.
std::uint64_t lines_left(std::uint64_t lines, std::uint64_t used)
{
    // Compared before subtracting because the numbers are unsigned and would wrap: 5 lines with 7
    // used gives 1. A result of 0 would be taken as no limit.
    return lines > used ? lines - used : 1;
}

}  // namespace

drawing drawing_of(const screen& at)
{
    // Shades are tested first because true_colour is true by default and would otherwise win.
    return at.shades ? drawing::shades : at.true_colour ? drawing::true_colour : drawing::palette;
}

int drawn(const reporter& io, std::string_view text)
{
    io.say(text);
    return io.output_written(true) ? exit_success : exit_failure;
}

result<preview> read_picture(const reporter& io, image_input& from, const image_geometry& g, std::uint64_t columns,
                             std::uint64_t lines, const conversion_limits& limits, bool warn)
{
    preview picture(g, drawn_size_of(g.width, g.height, columns, lines));
    std::vector<std::string> warnings;
    const failure result = read_image(
        from, g, warnings, [&](const band& b, const planar_band& planar) { picture.take(b, planar); }, limits.band_bytes,
        wrong_length::refused);
    // Said before the failure is looked at, so warnings gathered ahead of a failed read are still
    // shown.
    for (const std::string& warning : warnings)
        if (warn)
            io.explain(warning);
    if (result)
        return result;
    return picture;
}

int show_image(const reporter& io, image_input& from, const image_geometry& g, const screen& at,
               const conversion_limits& limits, bool warn)
{
    const std::uint64_t lines = at.lines == 0 ? 0 : lines_left(at.lines, 1);
    const result<preview> picture = read_picture(io, from, g, at.columns, lines, limits, warn);
    if (!picture)
        return failed(io, failure_text(picture.error()));
    return drawn(io, picture->text(drawing_of(at)));
}

pictures_layout layout_of(const screen& at, std::size_t count)
{
    // A count of 0 is treated as 1, which keeps n - 1 from wrapping and the divisions below from
    // dividing by zero.
    const std::uint64_t n = std::max<std::uint64_t>(count, 1);
    const std::uint64_t between = columns_between * (n - 1);
    // The prompt's line and a line above each picture.
    const std::uint64_t text_lines = 1 + n;
    // With 80 columns, 4 pictures need 6 + 64 = 70 and get (80 - 6) / 4 = 18 each; 5 would need 8
    // + 80 = 88, so they are stacked.
    if (n > 1 && at.columns >= between + n * least_columns_side_by_side)
        return {true, (at.columns - between) / n, at.lines == 0 ? 0 : lines_left(at.lines, text_lines)};
    // Stacked pictures share the lines: 24 lines and 5 pictures leave 18 after the text, 3 each.
    // The division can reach 0, which would mean no limit, hence the least of 1.
    return {false, at.columns, at.lines == 0 ? 0 : std::max<std::uint64_t>(lines_left(at.lines, text_lines) / n, 1)};
}

std::string side_by_side(const std::vector<std::vector<std::string>>& pictures, const std::vector<std::uint64_t>& widths,
                         std::uint64_t columns)
{
    std::size_t rows = 0;
    for (const auto& lines : pictures)
        rows = std::max(rows, lines.size());
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint64_t blanks = 0;  // written only before a picture's line that follows
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (i > 0)
                blanks += columns_between;
            if (r < pictures[i].size()) {
                text.append(static_cast<std::size_t>(blanks), ' ');
                text += pictures[i][r];
                // The width comes from `widths` because a line's string length also counts its
                // colour escapes. A 15-cell picture in 20 columns owes 5 blanks, and 2 more before
                // the next; the min keeps the subtraction from wrapping.
                blanks = columns - std::min(columns, widths[i]);
            } else {
                blanks += columns;
            }
        }
        text += "\n";
    }
    return text;
}

}  // namespace rgbconv
