// The BMP and PPM header parsers on arbitrary bytes, taken as the whole file. Checks
// that what they accept is a picture a conversion can read: a size that is not
// negative, pixels that start after the header and inside the file, an 8-bit sample
// range; and that the header made for a picture's size parses back to that size.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "formats/bmp_header.hpp"
#include "formats/ppm_header.hpp"

static void check_ppm(std::span<const unsigned char> file)
{
    using namespace rgbconv;
    const parsed_ppm_header parsed = parse_ppm_header(file.first(std::min(file.size(), ppm_header_most_bytes)), file.size());
    if (!parsed.ok) {
        if (parsed.reason.empty())
            std::abort();
        return;
    }
    const ppm_picture& picture = parsed.picture;
    if (picture.width < 0 || picture.height < 0 || picture.pixel_offset > file.size() || picture.maxval < 1 ||
        picture.maxval > 255)
        std::abort();
    const std::optional<image_geometry> g = make_geometry(picture.width, picture.height);
    if (!g)
        return;
    const std::string again = encode_ppm_header(*g);
    const parsed_ppm_header back = parse_ppm_header(std::span(reinterpret_cast<const unsigned char*>(again.data()), again.size()),
                                                    again.size() + g->image_bytes);
    if (!back.ok || back.picture.width != picture.width || back.picture.height != picture.height ||
        back.picture.pixel_offset != again.size())
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace rgbconv;
    const std::span<const unsigned char> file(data, size);
    check_ppm(file);
    const parsed_bmp_header parsed = parse_bmp_header(file.first(std::min<std::size_t>(size, bmp_header_bytes)), size);
    if (!parsed.ok) {
        if (parsed.reason.empty())
            std::abort();
        return 0;
    }
    const bmp_picture& picture = parsed.picture;
    if (picture.height < 0 || picture.rows.offset < bmp_header_bytes || picture.rows.offset > size)
        std::abort();
    const std::optional<image_geometry> g = make_geometry(picture.width, picture.height);
    if (!g || g->image_bytes > 0x7fffffff)
        return 0;  // no conversion takes it
    const bmp_rows rows = bmp_rows_of(picture, *g, size);
    if (rows.stride != g->bmp_stride && rows.stride != 3 * g->width)
        std::abort();
    const bmp_header again = encode_bmp_header(*g);
    const parsed_bmp_header back = parse_bmp_header(again, g->bmp_file_bytes);
    if (!back.ok || back.picture.width != picture.width || back.picture.height != picture.height)
        std::abort();
    return 0;
}
