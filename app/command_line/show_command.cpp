#include "show_command.hpp"

#include <string>
#include <vector>

#include "command_line.hpp"
#include "preview.hpp"

namespace rgbconv {

int drawn(const reporter& io, std::string_view text)
{
    io.say(text);
    return io.output_written(true) ? exit_success : exit_failure;
}

int show_image(const reporter& io, image_input& from, const image_geometry& g, const screen& at,
               const conversion_limits& limits, bool warn)
{
    preview picture(g, drawn_size_of(g.width, g.height, at.columns, at.lines));
    std::vector<std::string> warnings;
    const failure result = read_image(
        from, g, warnings, [&](const band& b, const planar_band& planar) { picture.take(b, planar); }, limits.band_bytes,
        wrong_length::refused);
    for (const std::string& warning : warnings)
        if (warn)
            io.explain(warning);
    if (result)
        return failed(io, failure_text(result));
    return drawn(io, picture.text(at.shades        ? drawing::shades
                                  : at.true_colour ? drawing::true_colour
                                                   : drawing::palette));
}

}  // namespace rgbconv
