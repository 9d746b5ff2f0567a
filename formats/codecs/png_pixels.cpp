/*
 * Translates between PNG colour types and the pixel formats of bands. The PNG reader turns a
 * file's header into a format with png_pixels_held, then asks png_samples how a decoded row of it
 * lies; png_colour_type_of goes the other way and never gives the palette type. Nothing here keeps
 * state.
 */
#include "formats/codecs/png_pixels.hpp"

namespace rgbconv {

pixel_format png_pixels_held(int colour_type, int bit_depth, bool has_trns)
{
    const bool grey = colour_type == png_colour_type::grey || colour_type == png_colour_type::grey_alpha;
    const bool alpha =
        colour_type == png_colour_type::grey_alpha || colour_type == png_colour_type::colour_alpha || has_trns;
    return {grey ? 1u : 3u, alpha, bit_depth == 16 ? 2u : 1u};
}

sample_format png_samples(const pixel_format& format, bool big_endian)
{
    constexpr std::uint8_t no = sample_format::absent;
    // Named as the raw formats of the same samples are, for a reader of a trace.
    static constexpr const char* names[2][2][2] = {{{"gray", "ya8"}, {"gray16", "ya16"}},
                                                   {{"rgb24", "rgba"}, {"rgb48", "rgba64"}}};
    // Indexed by colour, two-byte samples and alpha: 16-bit colour with alpha is names[1][1][1],
    // "rgba64".
    sample_format samples{.name = names[format.grey() ? 0 : 1][format.sample_bytes == 2][format.alpha],
                          .sample_bytes = format.sample_bytes,
                          .samples = format.channels(),
                          .place = {0, 0, 0, no},
                          .big_endian = big_endian};
    if (!format.grey())
        samples.place = {0, 1, 2, no};
    // Alpha has the fourth entry even for grey, whose first three all point at sample 0.
    if (format.alpha)
        samples.place[3] = static_cast<std::uint8_t>(format.alpha_channel());
    return samples;
}

int png_colour_type_of(const pixel_format& format)
{
    if (format.grey())
        return format.alpha ? png_colour_type::grey_alpha : png_colour_type::grey;
    return format.alpha ? png_colour_type::colour_alpha : png_colour_type::colour;
}

}  // namespace rgbconv
