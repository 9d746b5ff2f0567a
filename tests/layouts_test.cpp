// The pack and unpack kernels against the layouts' index formulas, sample by sample,
// at sizes that are not multiples of any vector width.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/layouts.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Compares kernels that take plain pointers, a width and a height with index formulas held in the
// test itself. For each size, by_formula spreads a planar picture into the expected bytes; packing
// must produce them, and unpacking them must return the picture. The interleaved layouts run from
// a table that pairs the kernels with their formula, while BMP has a test of its own because its
// kernels also take a stride. The last two tests check the byte count and the row stride on fixed
// numbers.
struct image_size {
    std::size_t width;
    std::size_t height;
};

// Each size also becomes a test name through size_name, so an entry may appear only once.
const image_size sizes[] = {{1, 1}, {2, 2}, {7, 5}, {1, 9}, {9, 1}, {33, 3}, {64, 2}, {127, 4}, {4095, 3}};

std::string size_name(const ::testing::TestParamInfo<image_size>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

void PrintTo(const image_size& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}

class kernels : public ::testing::TestWithParam<image_size> {};

// Where sample k of pixel (r, c) lies in a layout, written from the layout's definition.
using index_of = std::function<std::size_t(std::size_t r, std::size_t c, std::size_t k)>;

// The layout built sample by sample from the formula, from a planar test picture.
bytes by_formula(const bytes& planar, image_size s, std::size_t layout_bytes, const index_of& index)
{
    bytes layout(layout_bytes, 0);
    // The source index is plane, row, column: in 7x5, sample 2 of pixel (1, 3) is 2 * 35 + 7 + 3 =
    // 80.
    for (std::size_t r = 0; r < s.height; ++r)
        for (std::size_t c = 0; c < s.width; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                layout[index(r, c, k)] = planar[k * s.width * s.height + r * s.width + c];
    return layout;
}

using kernel = void (*)(const unsigned char*, unsigned char*, std::size_t, std::size_t);

// To cover a further layout with the same kernel signature, add a row to the table. The formula is
// a plain function pointer and cannot capture, so it is handed the size at each call.
struct interleaved_layout {
    const char* title;
    kernel pack;
    kernel unpack;
    std::size_t (*index)(image_size s, std::size_t r, std::size_t c, std::size_t k);
};

// At 2x2, sample 1 of pixel (0, 1) goes to byte 4 by pixel and to byte 3 by line.
const interleaved_layout interleaved_layouts[] = {
    {"pixel interleave", pack_cpi, unpack_cpi,
     [](image_size s, std::size_t r, std::size_t c, std::size_t k) { return (r * s.width + c) * 3 + k; }},
    {"line interleave", pack_cli, unpack_cli,
     [](image_size s, std::size_t r, std::size_t c, std::size_t k) { return (3 * r + k) * s.width + c; }},
};

TEST_P(kernels, interleaved_layouts_follow_their_formulas)
{
    const image_size s = GetParam();
    const bytes planar = test_picture(static_cast<int>(s.width), static_cast<int>(s.height));
    for (const interleaved_layout& layout : interleaved_layouts) {
        SCOPED_TRACE(layout.title);
        // Interleaving only reorders the samples, so the layout is as long as the planar picture.
        const bytes expected = by_formula(planar, s, planar.size(), [&](std::size_t r, std::size_t c, std::size_t k) {
            return layout.index(s, r, c, k);
        });
        bytes packed(planar.size());
        layout.pack(planar.data(), packed.data(), s.width, s.height);
        EXPECT_EQ(packed, expected);
        bytes unpacked(planar.size());
        layout.unpack(expected.data(), unpacked.data(), s.width, s.height);
        EXPECT_EQ(unpacked, planar);
    }
}

TEST_P(kernels, bmp_rows_follow_their_formula_padded_and_unpadded)
{
    const image_size s = GetParam();
    const bytes planar = test_picture(static_cast<int>(s.width), static_cast<int>(s.height));
    const std::size_t padded = (3 * s.width + 3) / 4 * 4;
    // At width 64 a row is 192 bytes, already a multiple of four, so both passes use the same
    // stride.
    for (const std::size_t stride : {padded, 3 * s.width}) {
        SCOPED_TRACE("stride " + std::to_string(stride));
        // Bottom-up rows of blue-green-red triplets; the fill bytes stay zero.
        const bytes expected = by_formula(planar, s, stride * s.height, [&](std::size_t r, std::size_t c, std::size_t k) {
            // Row 0 is stored last and sample 2 first in its triplet: at 2x2 with stride 8, sample
            // 2 of pixel (0, 0) is byte 8.
            return (s.height - 1 - r) * stride + c * 3 + (2 - k);
        });
        // Filled with a value other than zero, so that packing has to write the fill bytes itself
        // to match.
        bytes packed(stride * s.height, 0xEE);
        pack_bmp(planar.data(), packed.data(), s.width, s.height, stride);
        EXPECT_EQ(packed, expected);
        bytes unpacked(planar.size());
        unpack_bmp(expected.data(), unpacked.data(), s.width, s.height, stride);
        EXPECT_EQ(unpacked, planar);
    }
}

INSTANTIATE_TEST_SUITE_P(sizes, kernels, ::testing::ValuesIn(sizes), size_name);

TEST(image_bytes, counts_three_planes_and_refuses_negative_sizes)
{
    // An empty picture counts 0 bytes, which differs from the -1 of a refused size. 65536 x 65536
    // gives 12884901888, more than 32 bits hold.
    EXPECT_EQ(image_bytes(2, 2), 12);
    EXPECT_EQ(image_bytes(0, 7), 0);
    EXPECT_EQ(image_bytes(65536, 65536), std::int64_t{3} << 32);
    EXPECT_EQ(image_bytes(-1, 2), -1);
    EXPECT_EQ(image_bytes(2, -1), -1);
}

TEST(bmp_stride, pads_rows_to_four_bytes)
{
    // Widths 3 and 4 share a stride: 9 bytes pad to 12, and 12 need nothing.
    EXPECT_EQ(bmp_stride(0), 0u);
    EXPECT_EQ(bmp_stride(1), 4u);
    EXPECT_EQ(bmp_stride(2), 8u);
    EXPECT_EQ(bmp_stride(3), 12u);
    EXPECT_EQ(bmp_stride(4), 12u);
    EXPECT_EQ(bmp_stride(5), 16u);
}

}  // namespace
}  // namespace rgbconv::test
