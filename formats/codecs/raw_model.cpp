// The raw geometry of an open input (raw_model.hpp).

#include "formats/codecs/raw_model.hpp"

namespace rgbconv {

result<raw_geometry> raw_geometry_of_input(image_input& in, const image_geometry& g, raw_lines lines)
{
    const std::optional<raw_geometry> raw = make_raw_geometry(g, lines, in.raw);
    if (!raw) {
        const std::string reason =
            in.raw.stride && *in.raw.stride < g.width * lines.pixel_bytes
                ? "a stride of " + std::to_string(*in.raw.stride) + " bytes is less than a line of " +
                      std::to_string(g.width * lines.pixel_bytes)
                : "the offset, stride and frame place the picture past the largest length of a file";
        return failure{stage::reading, in.files.front().name, reason};
    }
    in.needed = raw->needed;
    in.more_pictures_of = in.raw.frame ? raw->picture_bytes : 0;
    return *raw;
}

result<raw_geometry> raw_geometry_of_output(const image_output& out, const image_geometry& g)
{
    const std::optional<raw_geometry> raw = make_raw_geometry(g, record_of(out.kind).lines_in(out.format), {});
    if (!raw)
        return failure{stage::writing, out.files.front().name(), "the picture is past the largest length of a file"};
    return *raw;
}

}  // namespace rgbconv
