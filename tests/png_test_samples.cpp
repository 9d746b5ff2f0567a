// PNG keeps what it holds. Each colour type and depth is read into raw 16-bit RGBA
// (nothing lost) and raw 8-bit RGB (16 bits narrowed as round(v / 257), alpha
// dropped), against samples worked out here from how the tests' coder made the file;
// each raw sample format is written as the colour type and depth that hold it; and a
// PNG file goes to PNG sample for sample.

#include <gtest/gtest.h>

#include <array>

#include "formats/engine/conversion.hpp"
#include "png_test_files.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

#if RGBCONV_HAS_SPNG

// Segments of a pixel and of a few, several rows, all.
const std::size_t band_sizes[] = {1, 20, 200, default_band_bytes};

std::vector<std::string> warnings;

failure convert(const named_image& from, const named_image& to, int width, int height, std::size_t band_bytes)
{
    warnings.clear();
    return convert_image(from, to, make_geometry(width, height).value(), warnings, band_bytes);
}

named_image raw_image(const char* base_name, const char* format)
{
    return {.kind = layout::cpi, .base_name = base_name, .format = *find_sample_format(format)};
}

std::uint16_t big_endian_sample(const bytes& file, std::size_t at)
{
    return static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]);
}

struct png_kind {
    const char* title;
    int colour_type, bit_depth;
    bool trns = false;
    bool low_bytes = false;
};
const png_kind kinds[] = {
    {"grey_1", 0, 1},
    {"grey_2", 0, 2},
    {"grey_4", 0, 4},
    {"grey_8", 0, 8},
    {"grey_16", 0, 16, false, true},
    {"grey_2_trns", 0, 2, true},
    {"grey_8_trns", 0, 8, true},
    {"grey_16_trns", 0, 16, true, true},
    {"rgb_8", 2, 8},
    {"rgb_16", 2, 16, false, true},
    {"rgb_8_trns", 2, 8, true},
    {"rgb_16_trns", 2, 16, true, true},
    {"palette_1", 3, 1},
    {"palette_4", 3, 4},
    {"palette_8", 3, 8},
    {"grey_alpha_8", 4, 8},
    {"grey_alpha_16", 4, 16, false, true},
    {"rgba_8", 6, 8},
    {"rgba_16", 6, 16, false, true},
    {"rgba_16_of_8_bit_values", 6, 16},
};

void PrintTo(const png_kind& kind, std::ostream* os)
{
    *os << kind.title;
}

constexpr int width = 13, height = 11;
constexpr std::size_t plane = width * height;

// The picture a kind is made of: grey (r = g = b) for the grey types, as few colours
// as a palette's depth indexes.
bytes picture_of(const png_kind& kind)
{
    bytes planar = test_picture(width, height);
    if (kind.colour_type == 0 || kind.colour_type == 4)
        for (std::size_t k = 1; k < 3; ++k)
            std::copy_n(planar.begin(), plane, planar.begin() + static_cast<std::ptrdiff_t>(k * plane));
    if (kind.colour_type == 3 && kind.bit_depth < 8)
        for (unsigned char& v : planar)
            v = static_cast<unsigned char>(v % (1u << kind.bit_depth) * 7);
    return planar;
}

png_making making_of(const png_kind& kind, bool interlaced)
{
    return {.colour_type = kind.colour_type, .bit_depth = kind.bit_depth, .interlaced = interlaced, .filter = 4,
            .idat_bytes = 50, .low_bytes = kind.low_bytes, .trns = kind.trns};
}

// Pixel p of a kind's file as 16-bit red, green, blue and alpha: grey of under 8 bits
// widened to 8 as v * 255 / (2^depth - 1), then 8 bits as v * 257.
std::array<unsigned, 4> expected_pixel(const png_kind& kind, const bytes& planar, std::size_t p)
{
    const png_making how = making_of(kind, false);
    const auto wide = [&](unsigned v) { return kind.bit_depth == 16 ? png_wide_sample(v, how) : v * 257; };
    const auto grey_of = [&](unsigned red) {
        if (kind.bit_depth >= 8)
            return wide(red);
        const unsigned most = (1u << kind.bit_depth) - 1;
        return (red >> (8 - kind.bit_depth)) * 255 / most * 257;
    };
    const unsigned red = planar[p], green = planar[plane + p], blue = planar[2 * plane + p];
    std::array<unsigned, 4> v{};
    switch (kind.colour_type) {
    case 0: v = {grey_of(red), grey_of(red), grey_of(red), 65535}; break;
    case 2: v = {wide(red), wide(green), wide(blue), 65535}; break;
    case 3: v = {red * 257, green * 257, blue * 257, 128 * 257}; break;
    case 4: v = {wide(red), wide(red), wide(red), wide(255 - red)}; break;
    default: v = {wide(red), wide(green), wide(blue), wide(255 - red)};
    }
    if (kind.trns) {  // the first pixel's grey or colour, as the file holds it, is transparent
        const bool grey = kind.colour_type == 0;
        const unsigned shift = grey && kind.bit_depth < 8 ? 8 - static_cast<unsigned>(kind.bit_depth) : 0;
        const bool same = grey ? red >> shift == unsigned{planar[0]} >> shift
                               : red == planar[0] && green == planar[plane] && blue == planar[2 * plane];
        v[3] = same ? 0 : 65535;
    }
    return v;
}

class png_kinds : public in_scratch_directory, public ::testing::WithParamInterface<png_kind> {};

TEST_P(png_kinds, are_read_as_16_bit_rgba_losing_nothing_and_as_8_bit_rgb_narrowed)
{
    const png_kind kind = GetParam();
    const bytes planar = picture_of(kind);
    bytes rgba64(8 * plane), rgb24(3 * plane);
    for (std::size_t p = 0; p < plane; ++p) {
        const std::array<unsigned, 4> v = expected_pixel(kind, planar, p);
        for (std::size_t k = 0; k < 4; ++k) {
            rgba64[8 * p + 2 * k] = static_cast<unsigned char>(v[k] >> 8);
            rgba64[8 * p + 2 * k + 1] = static_cast<unsigned char>(v[k]);
            if (k < 3)
                rgb24[3 * p + k] = static_cast<unsigned char>((v[k] + 128) / 257);
        }
    }
    for (const bool interlaced : {false, true}) {
        write_bytes("in.png", png_file(planar, width, height, making_of(kind, interlaced)));
        for (const std::size_t band_bytes : band_sizes) {
            SCOPED_TRACE(std::string(interlaced ? "interlaced, " : "") + "band of " + std::to_string(band_bytes));
            ASSERT_FALSE(convert({layout::png, "in"}, raw_image("wide", "rgba64be"), width, height, band_bytes));
            EXPECT_EQ(read_bytes("wide.cpi"), rgba64);
            ASSERT_FALSE(convert({layout::png, "in"}, raw_image("narrow", "rgb24"), width, height, band_bytes));
            EXPECT_EQ(read_bytes("narrow.cpi"), rgb24);
        }
    }
}

// Grey is kept as grey: a grey output takes it as it is, not as the luma of a colour.
TEST_F(in_scratch_directory, grey_png_files_are_read_as_their_grey)
{
    for (const png_kind& kind : kinds) {
        if (kind.colour_type != 0 && kind.colour_type != 4)
            continue;
        SCOPED_TRACE(kind.title);
        const bytes planar = picture_of(kind);
        bytes grey16(2 * plane);
        for (std::size_t p = 0; p < plane; ++p) {
            const unsigned v = expected_pixel(kind, planar, p)[0];
            grey16[2 * p] = static_cast<unsigned char>(v >> 8);
            grey16[2 * p + 1] = static_cast<unsigned char>(v);
        }
        write_bytes("in.png", png_file(planar, width, height, making_of(kind, false)));
        ASSERT_FALSE(convert({layout::png, "in"}, raw_image("grey", "gray16be"), width, height, default_band_bytes));
        EXPECT_EQ(read_bytes("grey.cpi"), grey16);
    }
}

// To PNG, every kind keeps its samples: grey of under 8 bits as 8-bit grey, a tRNS or
// a palette's alpha as an alpha channel.
TEST_P(png_kinds, go_to_png_sample_for_sample)
{
    const png_kind kind = GetParam();
    const bool grey = kind.colour_type == 0 || kind.colour_type == 4;
    const bool alpha = kind.colour_type == 3 || kind.colour_type >= 4 || kind.trns;
    const int colour_type = (grey ? 0 : 2) + (alpha ? 4 : 0);
    const int depth = kind.bit_depth == 16 ? 16 : 8;
    const bytes planar = picture_of(kind);
    std::vector<std::uint16_t> samples;
    for (std::size_t p = 0; p < plane; ++p) {
        const std::array<unsigned, 4> v = expected_pixel(kind, planar, p);
        for (std::size_t k = 0; k < 4; ++k)
            if ((k == 0 || (k < 3 && !grey) || (k == 3 && alpha)))
                samples.push_back(static_cast<std::uint16_t>(depth == 16 ? v[k] : v[k] / 257));
    }
    for (const bool interlaced : {false, true}) {
        write_bytes("in.png", png_file(planar, width, height, making_of(kind, interlaced)));
        for (const std::size_t band_bytes : band_sizes) {
            SCOPED_TRACE(std::string(interlaced ? "interlaced, " : "") + "band of " + std::to_string(band_bytes));
            ASSERT_FALSE(convert({layout::png, "in"}, {layout::png, "out"}, width, height, band_bytes));
            std::string reason;
            const std::optional<png_decoded> out = decode_png(*read_bytes("out.png"), reason);
            ASSERT_TRUE(out) << reason;
            EXPECT_EQ(out->colour_type, colour_type);
            EXPECT_EQ(out->bit_depth, depth);
            EXPECT_EQ(out->samples, samples);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(kinds, png_kinds, ::testing::ValuesIn(kinds), [](const auto& info) { return info.param.title; });

// Each raw sample format is written as the colour type and depth that hold its pixels,
// its samples as they are: padding left out, packed fields widened to 8 bits.
TEST_F(in_scratch_directory, raw_formats_are_written_as_the_png_that_holds_them)
{
    const struct {
        const char* format;
        int colour_type, bit_depth;
    } cases[] = {
        {"rgb24", 2, 8},     {"bgr24", 2, 8},     {"rgba", 6, 8},      {"abgr", 6, 8},        {"0rgb", 2, 8},
        {"gray", 0, 8},      {"rgb48le", 2, 16},  {"bgr48be", 2, 16},  {"rgba64le", 6, 16},   {"bgra64be", 6, 16},
        {"gray16le", 0, 16}, {"gray16be", 0, 16}, {"rgb565le", 2, 8},  {"bgr555be", 2, 8},
    };
    for (const auto& c : cases) {
        const sample_format format = *find_sample_format(c.format);
        const bytes in = counting(plane * format.pixel_bytes(), 5);
        write_bytes("in.cpi", in);
        // The samples each pixel stores, worked out from the format's definition.
        std::vector<std::uint16_t> samples;
        const std::size_t channels = (c.colour_type == 0 ? 1u : 3u) + (c.colour_type == 6 ? 1u : 0u);
        for (std::size_t p = 0; p < plane; ++p) {
            const std::size_t at = p * format.pixel_bytes();
            for (std::size_t k = 0; k < channels; ++k) {
                const std::size_t place = k == 3 ? format.place[3] : format.place[k];
                if (format.packed()) {
                    const unsigned word = format.big_endian ? big_endian_sample(in, at) : unsigned{in[at]} | unsigned{in[at + 1]} << 8;
                    const unsigned most = (1u << format.bits[k]) - 1;
                    samples.push_back(static_cast<std::uint16_t>(((word >> format.shift[k] & most) * 510 + most) / (2 * most)));
                } else if (format.sample_bytes == 2) {
                    const std::size_t s = at + 2 * place;
                    samples.push_back(format.big_endian ? big_endian_sample(in, s)
                                                        : static_cast<std::uint16_t>(in[s] | in[s + 1] << 8));
                } else {
                    samples.push_back(in[at + place]);
                }
            }
        }
        for (const std::size_t band_bytes : band_sizes) {
            SCOPED_TRACE(std::string(c.format) + ", band of " + std::to_string(band_bytes));
            named_image from = raw_image("in", c.format);
            ASSERT_FALSE(convert(from, {layout::png, "out"}, width, height, band_bytes));
            std::string reason;
            const std::optional<png_decoded> out = decode_png(*read_bytes("out.png"), reason);
            ASSERT_TRUE(out) << reason;
            EXPECT_EQ(out->colour_type, c.colour_type);
            EXPECT_EQ(out->bit_depth, c.bit_depth);
            EXPECT_EQ(out->samples, samples);
        }
    }
}

#endif

}  // namespace
}  // namespace rgbconv::test
