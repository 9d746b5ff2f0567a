// The pack and unpack kernels against the layouts' index formulas, sample by sample,
// at sizes that are not multiples of any vector width.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "formats/geometry.hpp"
#include "formats/codecs/bmp_rows.hpp"
#include "formats/codecs/kernels.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Checks the kernels that move pixels between a planar band and a file's bytes, and then the size
// arithmetic for such files. Each parameterised test takes one size, makes a planar picture, and
// has by_formula place its samples one at a time to get the expected bytes. The picture is then
// packed and compared with those bytes, and the expected bytes are unpacked and compared with the
// picture, so an error in one direction cannot cancel the same error in the other. The geometry
// tests need no picture and compare worked numbers.
struct image_size {
    std::size_t width;
    std::size_t height;
};

// Between them the widths need each possible BMP fill: 64 gives 192 bytes and none, 1 gives 3
// bytes and one, 2 gives 6 and two, 7 gives 21 and three.
const image_size sizes[] = {{1, 1}, {2, 2}, {7, 5}, {1, 9}, {9, 1}, {33, 3}, {64, 2}, {127, 4}, {4095, 3}};

// GoogleTest accepts only letters, digits and underscores here and wants each name once, hence
// "7x5" and no size listed twice.
std::string size_name(const ::testing::TestParamInfo<image_size>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// image_size; without it a failure prints the raw bytes of the struct.
void PrintTo(const image_size& s, std::ostream* os)
{
    *os << s.width << "x" << s.height;
}

class kernels : public ::testing::TestWithParam<image_size> {};

// Where sample k of pixel (r, c) lies in the layout's bytes.
using index_of = std::function<std::uint64_t(std::size_t r, std::size_t c, std::size_t k)>;

// The layout built sample by sample from the formula, from a planar test picture.
bytes by_formula(const bytes& planar, image_size s, std::size_t layout_bytes, const index_of& index)
{
    // Bytes that the index never reaches stay zero, which is what the BMP test expects of the
    // fill.
    bytes layout(layout_bytes, 0);
    for (std::size_t r = 0; r < s.height; ++r)
        for (std::size_t c = 0; c < s.width; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                layout[index(r, c, k)] = planar[k * s.width * s.height + r * s.width + c];
    return layout;
}

// The planes are three equal runs in one buffer, so a third of its size is one plane. The unpack
// kernels write through the band into the caller's vector, which must therefore be sized
// beforehand and outlive the band.
planar_band planes_of(bytes& planar)
{
    return contiguous_planes(planar.data(), planar.size() / 3);
}

// Gives kernels of different argument lists one signature: the cpi pair counts pixels, the cli
// pair takes rows and then columns. The lambdas capture nothing, so they convert to plain function
// pointers.
struct interleaved_kernels {
    layout kind;
    void (*pack)(const planar_band&, unsigned char*, image_size);
    void (*unpack)(const unsigned char*, const planar_band&, image_size);
};

// The whole picture as one band: the band's bytes are the file's.
const interleaved_kernels interleaved[] = {
    {layout::cpi, [](const planar_band& p, unsigned char* to, image_size s) { pack_cpi(p, to, s.width * s.height); },
     [](const unsigned char* from, const planar_band& p, image_size s) { unpack_cpi(from, p, s.width * s.height); }},
    {layout::cli, [](const planar_band& p, unsigned char* to, image_size s) { pack_cli(p, to, s.height, s.width); },
     [](const unsigned char* from, const planar_band& p, image_size s) { unpack_cli(from, p, s.height, s.width); }},
};

TEST_P(kernels, interleaved_layouts_follow_their_formulas)
{
    const image_size s = GetParam();
    bytes planar = test_picture(static_cast<int>(s.width), static_cast<int>(s.height));
    for (const interleaved_kernels& kernel : interleaved) {
        SCOPED_TRACE(layout_title(kernel.kind));
        const bytes expected = by_formula(planar, s, planar.size(), [&](std::size_t r, std::size_t c, std::size_t k) {
            return place_of(kernel.kind, s.width, s.height, r, c, k).offset;
        });
        bytes packed(planar.size());
        kernel.pack(planes_of(planar), packed.data(), s);
        EXPECT_EQ(packed, expected);
        bytes unpacked(planar.size());
        // Unpacking starts from the formula's bytes and not from `packed`, so it is judged even
        // where packing went wrong.
        kernel.unpack(expected.data(), planes_of(unpacked), s);
        EXPECT_EQ(unpacked, planar);
    }
}

TEST_P(kernels, bmp_rows_follow_their_formula_padded_unpadded_and_top_down)
{
    const image_size s = GetParam();
    bytes planar = test_picture(static_cast<int>(s.width), static_cast<int>(s.height));
    // Rounds the row up to a multiple of four: width 7 has 21 bytes, (21 + 3) / 4 * 4 = 24.
    const std::size_t padded = (3 * s.width + 3) / 4 * 4;
    for (const std::size_t stride : {padded, 3 * s.width}) {
        for (const bool bottom_up : {true, false}) {
            SCOPED_TRACE("stride " + std::to_string(stride) + (bottom_up ? " bottom-up" : " top-down"));
            // Rows of blue-green-red triplets; the fill bytes stay zero.
            const bytes expected =
                by_formula(planar, s, stride * s.height, [&](std::size_t r, std::size_t c, std::size_t k) {
                    return bmp_pixel_place(s.height, stride, bottom_up, r, c, k);
                });
            // The kernels take the address of the picture's top row and a signed step to the next.
            // Stored bottom-up, the top row comes last: 7x5 with stride 24 starts at byte 96 and
            // steps by -24.
            const std::size_t top = bottom_up ? (s.height - 1) * stride : 0;
            // The stride is unsigned, so negating it wraps round; the cast to the signed type
            // turns it into the negative step.
            const auto step = static_cast<std::ptrdiff_t>(bottom_up ? -stride : stride);
            // A fill byte that packing leaves unwritten shows as 0xEE against the expected zero.
            bytes packed(stride * s.height, 0xEE);
            pack_bmp(planes_of(planar), packed.data() + top, step, s.height, s.width);
            EXPECT_EQ(packed, expected);
            bytes unpacked(planar.size());
            unpack_bmp(expected.data() + top, step, planes_of(unpacked), s.height, s.width);
            EXPECT_EQ(unpacked, planar);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(sizes, kernels, ::testing::ValuesIn(sizes), size_name);

TEST(image_geometry, gives_every_size_of_the_layouts)
{
    // In the row 5x1, 15 bytes pad to a stride of 16 and the file takes 54 + 16 = 70. A picture
    // without rows still has a stride, 24 for width 7. The last row's sizes are above 2^63 but
    // still fit 64 unsigned bits.
    const struct {
        std::int64_t width, height;
        std::uint64_t plane, image, stride, bmp_file;
    } cases[] = {
        {2, 2, 4, 12, 8, 70},
        {0, 7, 0, 0, 0, 54},
        {7, 0, 0, 0, 24, 54},
        {1, 1, 1, 3, 4, 58},
        {4, 3, 12, 36, 12, 90},
        {5, 1, 5, 15, 16, 70},
        {65536, 65536, std::uint64_t{1} << 32, std::uint64_t{3} << 32, 196608, 54 + (std::uint64_t{196608} << 16)},
        {2147483647, 2147483647, 4611686014132420609u, 13835058042397261827u, 6442450944u,
         54 + 6442450944u * 2147483647u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::optional<image_geometry> g = make_geometry(c.width, c.height);
        // Must be an ASSERT, since the next lines dereference the optional.
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->plane_bytes, c.plane);
        EXPECT_EQ(g->image_bytes, c.image);
        const std::optional<bmp_sizes> bmp = bmp_sizes_of(*g);
        ASSERT_TRUE(bmp.has_value());
        EXPECT_EQ(bmp->stride, c.stride);
        EXPECT_EQ(bmp->pixel_bytes, c.stride * static_cast<std::uint64_t>(c.height));
        EXPECT_EQ(bmp->file_bytes, c.bmp_file);
    }
}

TEST(image_geometry, refuses_negative_sizes_and_sizes_past_64_bits)
{
    EXPECT_FALSE(make_geometry(-1, 2));
    EXPECT_FALSE(make_geometry(2, -1));
    EXPECT_FALSE(make_geometry(std::int64_t{1} << 32, std::int64_t{1} << 32));  // 3 * P overflows
    EXPECT_FALSE(make_geometry(std::int64_t{1} << 62, 2));                       // 3 * P overflows
    // The plane here is 0 bytes, so a check of the image size alone would let it through.
    EXPECT_FALSE(make_geometry(INT64_MAX, 0));                                    // 3 * width overflows
}

}  // namespace
}  // namespace rgbconv::test
