// The PPM header codec in memory: what it writes, and what it reads of the headers
// other programs write, or why it refuses them.

#include <gtest/gtest.h>

#include <string>

#include "formats/codecs/ppm_header.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Hands the parser a header's text as the first bytes of a file, together with the length of the
// whole file. A file_size of 0 stands for a file 1000 bytes longer than the text, so that a case
// fails for what its header says and not for the file ending there.
result<ppm_picture> parse(const std::string& text, std::uint64_t file_size = 0)
{
    const bytes first(text.begin(), text.end());
    return parse_ppm_header(first, file_size != 0 ? file_size : text.size() + 1000);
}

// An empty picture is written like any other: a width of 0 goes out as the digit 0.
TEST(ppm_header_codec, writes_p6_the_size_and_255)
{
    EXPECT_EQ(encode_ppm_header(make_geometry(640, 480).value()), "P6\n640 480\n255\n");
    EXPECT_EQ(encode_ppm_header(make_geometry(0, 7).value()), "P6\n0 7\n255\n");
}

// Each case checks where the pixels begin as well as the values, since an offset one byte out
// would shift every sample of the picture.
TEST(ppm_header_codec, reads_any_white_space_and_comments_between_the_fields)
{
    // pixels_at counts from the start of the file: "P6\n" is 3 bytes, "640 480\n" 8 and "255\n" 4,
    // so the first pixel is at 15.
    const struct {
        const char* header;
        std::int64_t width, height;
        unsigned maxval;
        std::uint64_t pixels_at;
    } cases[] = {
        {"P6\n640 480\n255\n", 640, 480, 255, 15},
        {"P6 7 5 255 ", 7, 5, 255, 11},
        {"P6\r\n7\t5\r\n255\r\n", 7, 5, 255, 13},  // one white-space byte ends the header: the \n is a pixel
        {"P6\n# made by a scanner\n7 5\n# levels\n15\n", 7, 5, 15, 39},
        {"P6#comment\n7#c\n5 #c\n1\n", 7, 5, 1, 22},
        {"P6\n0 0\n255\n", 0, 0, 255, 11},
        {"P6\n2147483647 1\n255\n", 2147483647, 1, 255, 20},
        {"P6\n00000000007 005\n000255\n", 7, 5, 255, 26},  // leading zeros are no digits of the value
        {"P6\n0000000000000 1\n255\n", 0, 1, 255, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const result<ppm_picture> parsed = parse(c.header);
        ASSERT_TRUE(parsed) << parsed.error().reason;
        EXPECT_EQ(parsed->width, c.width);
        EXPECT_EQ(parsed->height, c.height);
        EXPECT_EQ(parsed->maxval, c.maxval);
        EXPECT_EQ(parsed->pixel_offset, c.pixels_at);
    }
}

// The cases also fix which reason wins. A lone "P" is refused for its beginning, not its length. A
// width of 11 digits is no number, with or without zeros before it, while 2147483648 is read and
// then refused as a size.
TEST(ppm_header_codec, refuses_what_it_does_not_read_with_the_reason)
{
    const struct {
        std::string header;
        std::uint64_t file_size;  // 0: the header and more
        const char* reason;
    } cases[] = {
        {"BM6\n", 0, "not a PPM file: it does not begin with P6"},
        {"P5\n7 5\n255\n", 0, "not a PPM file: it does not begin with P6"},
        {"P3\n7 5\n255\n", 0, "a PPM file of decimal text (P3); only binary ones (P6) are read"},
        {"P6\n7 5\n65535\n", 0, "16-bit samples (largest value 65535); only 8-bit PPM files are read"},
        {"P6\n7 5\n0\n", 0, "a largest sample value of 0; a PPM file has 1 to 65535"},
        {"P6\n7 5\n70000\n", 0, "a largest sample value of 70000; a PPM file has 1 to 65535"},
        {"P6\n7x5\n255\n", 0, "the PPM header's height is not a decimal number"},
        {"P6\n-7 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P6\n7 5\n255x", 0, "the PPM header's largest sample value is not a decimal number"},
        {"P6\n99999999999 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P6\n0099999999999 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P6\n2147483648 1\n255\n", 0, "a PPM size of 2147483648 x 1: a width or height is at most 2147483647"},
        {"P6\n7 5\n", 7, "too short for a PPM file (7 bytes)"},
        {"P6\n7 5\n255", 10, "too short for a PPM file (10 bytes)"},
        {"P", 1, "not a PPM file: it does not begin with P6"},
        {"P6\n#" + std::string(5000, 'x'), 9000, "a PPM header longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 30));
        // The parser gets at most ppm_header_most_bytes, while file_size still tells the full
        // length. That is how it tells a header that is too long, with 9000 bytes in the file,
        // from a file that ends within its header, such as the one of 7 bytes.
        const std::string first = c.header.substr(0, ppm_header_most_bytes);
        const result<ppm_picture> parsed = parse(first, c.file_size);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().reason, c.reason);
    }
}

}  // namespace
}  // namespace rgbconv::test
