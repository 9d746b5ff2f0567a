// The BMP header codec in memory: the header it makes against one written out field by
// field, and what it parses back.

#include <gtest/gtest.h>

#include "formats/codecs/bmp_header.hpp"
#include "layout_formulas.hpp"

namespace rgbconv::test {
namespace {

TEST(bmp_header_codec, is_made_field_by_field_and_parsed_back_to_its_size)
{
    const struct {
        std::int64_t width, height;
    } sizes[] = {{1, 1}, {3, 2}, {4, 3}, {5, 1}, {0, 7}, {70000, 1}, {16384, 43690}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const image_geometry g = make_geometry(size.width, size.height).value();
        const bmp_header header = encode_bmp_header(g);
        EXPECT_EQ(bytes(header.begin(), header.end()),
                  written_bmp_header(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)));
        const bmp_sizes sizes = bmp_sizes_of(g).value();
        const result<bmp_picture> parsed = parse_bmp_header(header, sizes.file_bytes);
        ASSERT_TRUE(parsed) << parsed.error().reason;
        EXPECT_EQ(parsed->width, size.width);
        EXPECT_EQ(parsed->height, size.height);
        const bmp_rows rows = bmp_rows_of(*parsed, g, sizes.file_bytes);
        EXPECT_EQ(rows.offset, 54u);
        EXPECT_EQ(rows.stride, sizes.stride);
        EXPECT_TRUE(rows.bottom_up);
    }
}

TEST(bmp_header_codec, parses_only_the_bytes_a_short_file_holds)
{
    const image_geometry g = make_geometry(3, 2).value();
    const bmp_header header = encode_bmp_header(g);
    // Twenty bytes of a whole header: the file ends inside the information header.
    const result<bmp_picture> cut = parse_bmp_header(std::span(header).first(20), 20);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().reason, "too short for a BMP file (20 bytes)");
    // The header alone, its pixels missing: a picture whose rows read as zero later.
    EXPECT_TRUE(parse_bmp_header(header, 54));
    EXPECT_EQ(parse_bmp_header({}, 0).error().reason, "too short for a BMP file (0 bytes)");
}

TEST(bmp_header_codec, rows_of_earlier_unpadded_files_are_told_by_their_length)
{
    const image_geometry g = make_geometry(3, 2).value();
    const result<bmp_picture> parsed = parse_bmp_header(encode_bmp_header(g), 54 + 18);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(bmp_rows_of(*parsed, g, 54 + 18).stride, 9u);
    EXPECT_EQ(bmp_rows_of(*parsed, g, 54 + 24).stride, 12u);
}

}  // namespace
}  // namespace rgbconv::test
