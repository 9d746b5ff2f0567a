// A BMP file's alpha: read where its header gives an alpha mask (a Windows header of 56
// bytes or more with BI_BITFIELDS, or BI_ALPHABITFIELDS), and only there; to an output
// that holds alpha it arrives, widened to 8 bits as the colours are; elsewhere the
// pixels are opaque, as they were before alpha was read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.hpp"
#include "formats/engine/conversion.hpp"
#include "png_test_files.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

constexpr int width = 5, height = 3;
constexpr std::size_t pixels = width * height;

struct bmp_alpha_case {
    const char* title;
    unsigned bits;
    std::uint32_t info_size;
    std::uint32_t compression;           // 0 BI_RGB, 3 BI_BITFIELDS, 6 BI_ALPHABITFIELDS
    std::vector<std::uint32_t> masks;    // red, green, blue and, where written, alpha
    bool alpha_read;
};

const bmp_alpha_case cases[] = {
    {"v5_header_32_bits", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"v4_header_32_bits", 32, 108, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"v3_header_32_bits", 32, 56, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true},
    {"alphabitfields_after_a_40_byte_header", 32, 40, 6, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, true},
    {"v5_header_16_bits_4444", 16, 124, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, true},
    {"v5_header_16_bits_1555", 16, 124, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, true},
    // No alpha mask: the fourth byte is padding.
    {"bitfields_after_a_40_byte_header", 32, 40, 3, {0xFF0000, 0xFF00, 0xFF}, false},
    {"bi_rgb_32_bits", 32, 40, 0, {}, false},
    {"bi_rgb_32_bits_in_a_v5_header", 32, 124, 0, {0, 0, 0, 0xFF000000}, false},
    {"v5_header_no_alpha_mask", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0}, false},
    {"alpha_mask_over_red", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF800000}, false},
    {"alpha_mask_with_gaps", 32, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xF0000001}, false},
};

void PrintTo(const bmp_alpha_case& c, std::ostream* os)
{
    *os << c.title;
}

// Pixel (r, c): a number spread over all bits.
std::uint32_t value_of(unsigned bits, int r, int c)
{
    const auto i = static_cast<std::uint32_t>(r * width + c);
    return (i * 2654435761u) >> (32 - bits);
}

// A channel of a mask, widened to 8 bits as round(v * 255 / (2^n - 1)).
unsigned char channel(std::uint32_t value, std::uint32_t mask)
{
    int shift = 0, bits = 0;
    while (!(mask >> shift & 1))
        ++shift;
    while (std::uint64_t{mask} >> (shift + bits) & 1)  // an alpha mask goes up to bit 31
        ++bits;
    const double v = (value & mask) >> shift;
    return static_cast<unsigned char>(v * 255 / ((1u << bits) - 1) + 0.5);
}

bytes bmp_of(const bmp_alpha_case& c)
{
    const bmp_fields fields{.info_size = c.info_size, .width = width, .height = height,
                            .bits = static_cast<std::uint16_t>(c.bits), .compression = c.compression, .masks = c.masks};
    return bmp_file(fields, bmp_rows(c.bits, width, height, [&](int r, int col) { return value_of(c.bits, r, col); }));
}

// The pixels as -F rgba holds them: red, green, blue, alpha, the top row first.
bytes expected_rgba(const bmp_alpha_case& c)
{
    std::vector<std::uint32_t> masks = c.masks;
    if (c.compression == 0)
        masks = {0xFF0000, 0xFF00, 0xFF};
    bytes rgba;
    for (int r = 0; r < height; ++r)
        for (int col = 0; col < width; ++col) {
            const std::uint32_t v = value_of(c.bits, r, col);
            for (std::size_t k = 0; k < 3; ++k)
                rgba.push_back(channel(v, masks[k]));
            rgba.push_back(c.alpha_read ? channel(v, masks[3]) : 255);
        }
    return rgba;
}

class bmp_alpha : public in_scratch_directory, public ::testing::WithParamInterface<bmp_alpha_case> {};

TEST_P(bmp_alpha, reaches_an_output_that_holds_alpha_only_from_an_alpha_mask)
{
    const bmp_alpha_case& c = GetParam();
    write_bytes("in.bmp", bmp_of(c));
    const bytes rgba = expected_rgba(c);
    for (const std::size_t band_bytes : {std::size_t{4}, std::size_t{9}, default_band_bytes}) {
        SCOPED_TRACE("band of " + std::to_string(band_bytes) + " bytes");
        std::vector<std::string> warnings;
        const named_image to{.kind = layout::cpi, .base_name = "out", .format = *find_sample_format("rgba")};
        const failure failed =
            convert_image({layout::bmp, "in"}, to, *make_geometry(width, height), warnings, band_bytes);
        ASSERT_FALSE(failed) << failed.reason;
        EXPECT_EQ(read_bytes("out.cpi"), rgba);
    }
}

#if RGBCONV_HAS_SPNG
// To PNG: RGBA where alpha is read, RGB where it is not.
TEST_P(bmp_alpha, goes_to_png_as_rgba_where_it_is_read)
{
    const bmp_alpha_case& c = GetParam();
    write_bytes("in.bmp", bmp_of(c));
    std::vector<std::string> warnings;
    const failure failed = convert_image({layout::bmp, "in"}, {layout::png, "out"}, *make_geometry(width, height), warnings);
    ASSERT_FALSE(failed) << failed.reason;
    std::string reason;
    const std::optional<png_decoded> png = decode_png(*read_bytes("out.png"), reason);
    ASSERT_TRUE(png) << reason;
    EXPECT_EQ(png->colour_type, c.alpha_read ? 6 : 2);
    const bytes rgba = expected_rgba(c);
    std::vector<std::uint16_t> samples;
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (c.alpha_read || i % 4 != 3)
            samples.push_back(rgba[i]);
    EXPECT_EQ(png->samples, samples);
}
#endif

INSTANTIATE_TEST_SUITE_P(headers, bmp_alpha, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.title); });

// A BMP file is still written as 24 bits, whatever the input holds.
TEST_F(in_scratch_directory, a_bmp_file_of_an_input_with_alpha_is_written_as_24_bits)
{
    bytes rgba = counting(4 * pixels, 3);
    write_bytes("in.cpi", rgba);
    std::vector<std::string> warnings;
    const named_image from{.kind = layout::cpi, .base_name = "in", .format = *find_sample_format("rgba")};
    ASSERT_FALSE(convert_image(from, {layout::bmp, "out"}, *make_geometry(width, height), warnings));
    const bytes out = *read_bytes("out.bmp");
    ASSERT_EQ(out.size(), 54 + 16 * height);  // rows of 15 bytes and a byte of padding
    EXPECT_EQ(out[28], 24);
    EXPECT_EQ(out[29], 0);
    for (int r = 0; r < height; ++r)
        for (int col = 0; col < width; ++col)
            for (std::size_t k = 0; k < 3; ++k)  // bottom-up, blue, green, red
                EXPECT_EQ(out[54 + static_cast<std::size_t>(height - 1 - r) * 16 + 3 * static_cast<std::size_t>(col) + 2 - k],
                          rgba[4 * static_cast<std::size_t>(r * width + col) + k]);
}

}  // namespace
}  // namespace rgbconv::test
