// The netpbm header codec in memory: what it writes, and what it reads of the headers
// other programs write, or why it refuses them.

#include <gtest/gtest.h>

#include <string>

#include "formats/codecs/netpbm_header.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Runs the netpbm header writer, the sample layout lookup and the header parser over tables of
// cases, without touching a file. Two tests start from a pixel format and check the header text or
// the place of each sample. The other three push header text through one helper, which hands the
// parser the leading bytes and, apart from them, the size of the file they came from. A size of 0
// stands for the text plus 1000 bytes, so a row that is not about length looks like a file whose
// pixels follow.
result<netpbm_picture> parse(const std::string& text, std::uint64_t file_size = 0)
{
    const bytes first(text.begin(), text.end());
    return parse_netpbm_header(first, file_size != 0 ? file_size : text.size() + 1000);
}

// The braces give the number of colours, whether there is alpha, and the bytes a sample. Alpha is
// not counted as a colour: rgba64 below is {3, true, 2}, yet has four channels, and grey_alpha8
// has one colour and two channels.
constexpr pixel_format grey8{1, false, 1}, grey16{1, false, 2}, grey_alpha8{1, true, 1}, grey_alpha16{1, true, 2};
constexpr pixel_format rgb48{3, false, 2}, rgba32{3, true, 1}, rgba64{3, true, 2};

TEST(netpbm_header_codec, writes_the_magic_number_the_size_and_the_largest_value)
{
    // Width and height differ, so a header that swapped them would fail.
    const image_geometry g = make_geometry(640, 480).value();
    const struct {
        netpbm_kind kind;
        // The format the pixels arrive in, which need not be one the kind can hold.
        pixel_format band;
        const char* header;
    } cases[] = {
        {netpbm_kind::ppm, rgb24, "P6\n640 480\n255\n"},
        {netpbm_kind::ppm, grey8, "P6\n640 480\n255\n"},  // grey written as r = g = b
        {netpbm_kind::ppm, rgba64, "P6\n640 480\n65535\n"},
        {netpbm_kind::pgm, rgb24, "P5\n640 480\n255\n"},  // colour written as its luma
        {netpbm_kind::pgm, grey_alpha16, "P5\n640 480\n65535\n"},
        {netpbm_kind::pam, grey8, "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n"},
        {netpbm_kind::pam, grey_alpha16,
         "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"},
        {netpbm_kind::pam, rgb24, "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"},
        {netpbm_kind::pam, rgb48, "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n"},
        {netpbm_kind::pam, rgba32, "P7\nWIDTH 640\nHEIGHT 480\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // netpbm_pixels first reduces the band's format to what the kind holds, and the header is
        // made from that. So grey_alpha16 keeps its two samples in a PAM file (DEPTH 2), while as
        // PGM it becomes a plain P5 that keeps only the 16 bits, seen as 65535.
        EXPECT_EQ(encode_netpbm_header(c.kind, g, netpbm_pixels(c.kind, c.band)), c.header);
    }
    // An empty picture still gets a full header, with the other side kept: 0 by 7, not 0 by 0. The
    // format goes in directly here, because rgb24 is already what a PPM file holds.
    EXPECT_EQ(encode_netpbm_header(netpbm_kind::ppm, make_geometry(0, 7).value(), rgb24), "P6\n0 7\n255\n");
}

TEST(netpbm_header_codec, lays_two_byte_samples_high_byte_first_in_the_pixel_formats_order)
{
    // The eight formats are each mix of grey or colour, with or without alpha, at one or two bytes
    // a sample.
    for (const pixel_format& pixels : {grey8, grey16, grey_alpha8, grey_alpha16, rgb24, rgb48, rgba32, rgba64}) {
        const sample_format samples = netpbm_samples(pixels);
        SCOPED_TRACE(samples.name);
        // holds() has to undo netpbm_samples: the layout made from a pixel format must report that
        // same format.
        EXPECT_EQ(samples.holds(), pixels);
        EXPECT_EQ(samples.samples, pixels.channels());
        EXPECT_EQ(samples.sample_bytes, pixels.sample_bytes);
        // Byte order means nothing for a one-byte sample, so big_endian is required only of the
        // two-byte formats.
        EXPECT_TRUE(samples.sample_bytes == 1 || samples.big_endian);
        EXPECT_FALSE(samples.padded());
        // The bound is the three colours of rgb24, not the format's own count, so that grey
        // formats are checked for red, green and blue too. Those three all point at sample 0 in
        // grey, and at 0, 1 and 2 in colour.
        for (std::size_t k = 0; k < rgb24.colours; ++k)
            EXPECT_EQ(samples.place[k], pixels.grey() ? 0 : k);
        // Alpha comes right after the colours: place 1 in grey with alpha, place 3 in RGBA. A
        // format without alpha must carry the absent mark there, not some index that could be
        // read.
        EXPECT_EQ(samples.place[3], pixels.alpha ? pixels.colours : sample_format::absent);
    }
}

TEST(netpbm_header_codec, reads_p5_and_p6_with_any_white_space_and_comments_between_the_fields)
{
    // White space and comments vary while most values stay the same, so a wrong result points at
    // the separators. A comment may begin right after a digit: in the row with 7#c the width is
    // still 7.
    const struct {
        const char* header;
        std::int64_t width, height;
        unsigned maxval;
        pixel_format pixels;
        // Where the first pixel byte lies, counted from the start of the file. In "P6 7 5 255 "
        // the last digit is byte 9 and the blank after it byte 10, so the pixels begin at 11.
        std::uint64_t pixels_at;
    } cases[] = {
        {"P6\n640 480\n255\n", 640, 480, 255, rgb24, 15},
        {"P6 7 5 255 ", 7, 5, 255, rgb24, 11},
        {"P6\r\n7\t5\r\n255\r\n", 7, 5, 255, rgb24, 13},  // one white-space byte ends the header: the \n is a pixel
        {"P6\n# made by a scanner\n7 5\n# levels\n15\n", 7, 5, 15, rgb24, 39},
        {"P6#comment\n7#c\n5 #c\n1\n", 7, 5, 1, rgb24, 22},
        {"P6\n0 0\n255\n", 0, 0, 255, rgb24, 11},
        {"P6\n2147483647 1\n255\n", 2147483647, 1, 255, rgb24, 20},
        {"P6\n00000000007 005\n000255\n", 7, 5, 255, rgb24, 26},  // leading zeros are no digits of the value
        {"P6\n0000000000000 1\n255\n", 0, 1, 255, rgb24, 23},
        {"P6\n7 5\n256\n", 7, 5, 256, rgb48, 11},  // past 255: two bytes a sample
        {"P6\n7 5\n65535\n", 7, 5, 65535, rgb48, 13},
        {"P5\n7 5\n255\n", 7, 5, 255, grey8, 11},
        {"P5 # grey\n7 5\n1000\n", 7, 5, 1000, grey16, 19},
        {"P5\n7 5\n1\n", 7, 5, 1, grey8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const result<netpbm_picture> parsed = parse(c.header);
        // An assertion that ends the test, since the lines below read the parsed picture, which a
        // failed parse does not have.
        ASSERT_TRUE(parsed) << parsed.error().reason;
        EXPECT_EQ(parsed->width, c.width);
        EXPECT_EQ(parsed->height, c.height);
        // The largest value is reported as the file gives it, 15 or 1000, and not raised to 255 or
        // 65535: scaling the samples later depends on the true one.
        EXPECT_EQ(parsed->maxval, c.maxval);
        EXPECT_EQ(parsed->pixels, c.pixels);
        EXPECT_EQ(parsed->pixel_offset, c.pixels_at);
    }
}

TEST(netpbm_header_codec, reads_p7_lines_in_any_order_with_the_tuple_type_or_the_depth_alone)
{
    // The size lines shared by the rows. One row puts them after DEPTH and TUPLTYPE, to show that
    // their place does not matter.
    const std::string fields = "WIDTH 7\nHEIGHT 5\n";
    const struct {
        std::string header;
        unsigned maxval;
        // The depth picks the channels and the largest value the bytes: depth 4 with 4095 is
        // rgba64, and depth 1 with a largest value of 1 is grey8.
        pixel_format pixels;
    } cases[] = {
        {"P7\n" + fields + "DEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", 255, rgb24},
        {"P7\n" + fields + "DEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n", 65535, rgba64},
        {"P7\n" + fields + "DEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n", 255, grey8},
        {"P7\n" + fields + "DEPTH 2\nMAXVAL 300\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n", 300, grey_alpha16},
        {"P7\n" + fields + "DEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n", 1, grey8},
        // No tuple type: what the depth holds.
        {"P7\n" + fields + "DEPTH 1\nMAXVAL 255\nENDHDR\n", 255, grey8},
        {"P7\n" + fields + "DEPTH 2\nMAXVAL 255\nENDHDR\n", 255, grey_alpha8},
        {"P7\n" + fields + "DEPTH 3\nMAXVAL 255\nENDHDR\n", 255, rgb24},
        {"P7\n" + fields + "DEPTH 4\nMAXVAL 4095\nENDHDR\n", 4095, rgba64},
        // Any order, comments, blank lines, blanks around the words.
        {"P7\n# by hand\nMAXVAL 255\n\n  DEPTH\t4  \nTUPLTYPE RGB_ALPHA \n" + fields + "#\nENDHDR\n", 255, rgba32},
        {"P7\r\n" + fields + "DEPTH 2\r\nMAXVAL 255\r\nTUPLTYPE   GRAYSCALE_ALPHA\r\nENDHDR\r\n", 255, grey_alpha8},
        {"P7\n" + fields + "DEPTH 0003\nMAXVAL 00255\nENDHDR\n", 255, rgb24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const result<netpbm_picture> parsed = parse(c.header);
        ASSERT_TRUE(parsed) << parsed.error().reason;
        EXPECT_EQ(parsed->width, 7);
        EXPECT_EQ(parsed->height, 5);
        EXPECT_EQ(parsed->maxval, c.maxval);
        EXPECT_EQ(parsed->pixels, c.pixels);
        // The pixels start after the line feed of the ENDHDR line, which ends each header here.
        // With \r\n line ends the carriage return belongs to the line, so both bytes are header,
        // unlike P6, where the \n after 255\r is already a pixel.
        EXPECT_EQ(parsed->pixel_offset, c.header.size());
    }
}

TEST(netpbm_header_codec, refuses_what_it_does_not_read_with_the_reason)
{
    const std::string pam = "P7\nWIDTH 7\nHEIGHT 5\n";
    // Two rows that look alike fail at different steps. A width of 2147483648 is read as a number
    // and then refused as a size, while 99999999999 is already refused as a number, with or
    // without zeros before it.
    const struct {
        std::string header;
        // A size equal to the text's length means that the file ends there: the 39 bytes of PAM
        // lines without ENDHDR are then a file cut off. A size of 9000 means that more follows, so
        // the same lack of an end is reported as a header that is too long.
        std::uint64_t file_size;  // 0: the header and more
        const char* reason;
    } cases[] = {
        {"BM6\n", 0, "not a netpbm file: it does not begin with P5, P6 or P7"},
        {"P8\n7 5\n255\n", 0, "not a netpbm file: it does not begin with P5, P6 or P7"},
        {"P3\n7 5\n255\n", 0, "a PPM file of decimal text (P3); only binary ones (P6) are read"},
        {"P2\n7 5\n255\n", 0, "a PGM file of decimal text (P2); only binary ones (P5) are read"},
        {"P4\n7 5\n", 0, "a PBM bitmap (P4); rgbconv reads PGM (P5), PPM (P6) and PAM (P7) files"},
        {"P1\n7 5\n", 0, "a PBM bitmap (P1); rgbconv reads PGM (P5), PPM (P6) and PAM (P7) files"},
        {"P6\n7 5\n0\n", 0, "a largest sample value of 0; a PPM file has 1 to 65535"},
        {"P6\n7 5\n70000\n", 0, "a largest sample value of 70000; a PPM file has 1 to 65535"},
        {"P5\n7 5\n65536\n", 0, "a largest sample value of 65536; a PGM file has 1 to 65535"},
        {"P6\n7x5\n255\n", 0, "the PPM header's height is not a decimal number"},
        {"P6\n-7 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P5\n7 5\n255x", 0, "the PGM header's largest sample value is not a decimal number"},
        {"P6\n99999999999 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P6\n0099999999999 5\n255\n", 0, "the PPM header's width is not a decimal number"},
        {"P6\n2147483648 1\n255\n", 0, "a PPM size of 2147483648 x 1: a width or height is at most 2147483647"},
        {"P6\n7 5\n", 7, "too short for a PPM file (7 bytes)"},
        {"P5\n7 5\n255", 10, "too short for a PGM file (10 bytes)"},
        {"P", 1, "not a netpbm file: it does not begin with P5, P6 or P7"},
        {"P6\n#" + std::string(5000, 'x'), 9000, "a PPM header longer than 4096 bytes"},
        // P7
        {pam + "DEPTH 0\nMAXVAL 255\nENDHDR\n", 0,
         "a depth of 0 samples a pixel; rgbconv reads PAM files of 1 to 4: GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {pam + "DEPTH 5\nMAXVAL 255\nENDHDR\n", 0,
         "a depth of 5 samples a pixel; rgbconv reads PAM files of 1 to 4: GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {pam + "DEPTH 3\nMAXVAL 0\nENDHDR\n", 0, "a largest sample value of 0; a PAM file has 1 to 65535"},
        {pam + "DEPTH 3\nMAXVAL 65536\nENDHDR\n", 0, "a largest sample value of 65536; a PAM file has 1 to 65535"},
        {pam + "DEPTH 3\nMAXVAL 255\n", 39, "the PAM header has no ENDHDR line before the file ends (39 bytes)"},
        {pam + "DEPTH 3\nMAXVAL 255\nENDHDR", 45, "the PAM header has no ENDHDR line before the file ends (45 bytes)"},
        {pam + "DEPTH 3\nMAXVAL 255\n#" + std::string(5000, 'x') + "\nENDHDR\n", 9000,
         "a PAM header longer than 4096 bytes"},
        {"P7", 2, "the PAM header has no ENDHDR line before the file ends (2 bytes)"},
        {pam + "MAXVAL 255\nENDHDR\n", 0, "the PAM header has no DEPTH line"},
        {"P7\nHEIGHT 5\nDEPTH 3\nMAXVAL 255\nENDHDR\n", 0, "the PAM header has no WIDTH line"},
        {pam + "DEPTH 3\nENDHDR\n", 0, "the PAM header has no MAXVAL line"},
        {pam + "WIDTH 7\nDEPTH 3\nMAXVAL 255\nENDHDR\n", 0, "the PAM header gives its WIDTH twice"},
        {pam + "DEPTH three\nMAXVAL 255\nENDHDR\n", 0, "the PAM header's DEPTH is not a decimal number"},
        {pam + "DEPTH 3 4\nMAXVAL 255\nENDHDR\n", 0, "the PAM header's DEPTH is not a decimal number"},
        {pam + "DEPTH\nMAXVAL 255\nENDHDR\n", 0, "the PAM header's DEPTH is not a decimal number"},
        {pam + "DEPTH -3\nMAXVAL 255\nENDHDR\n", 0, "the PAM header's DEPTH is not a decimal number"},
        {"P7\nWIDTH 2147483648\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n", 0,
         "a PAM size of 2147483648 x 1: a width or height is at most 2147483647"},
        {pam + "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", 0,
         "a tuple type of RGB and a depth of 4; RGB has 3 samples a pixel"},
        {pam + "DEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", 0,
         "a tuple type of 'CMYK', which rgbconv does not read; it reads GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {pam + "DEPTH 3\nMAXVAL 255\nTUPLTYPE\nENDHDR\n", 0, "the PAM header has a TUPLTYPE line with no tuple type"},
        {pam + "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\nTUPLTYPE  ALPHA \nENDHDR\n", 0,  // its lines joined by a blank
         "a tuple type of 'RGB ALPHA', which rgbconv does not read; it reads GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {pam + "DEPTH 3\nMAXVAL 255\nCOLOURS 3\nENDHDR\n", 0,
         "a line 'COLOURS' in the PAM header, none of WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE and ENDHDR"},
        {pam + "DEPTH 3\nMAXVAL 255\n\x01\xff" + std::string(30, 'A') + "\nENDHDR\n", 0,
         "a line '??AAAAAAAAAAAAAAAAAAAAAA...' in the PAM header, none of WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE and "
         "ENDHDR"},
        {pam + "DEPTH 3\nMAXVAL 255\nENDHDR x\n", 0, "the PAM header's ENDHDR line goes on after it"},
        {"P7 332\n#XVVERSION:Version 2.28\n", 0, "not a PAM file: its first line is not P7 alone"},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters, because some rows carry a comment of 5000 bytes that would flood
        // the failure message.
        SCOPED_TRACE(c.header.substr(0, 60));
        // The parser gets at most netpbm_header_most_bytes of the text, so the rows with 5000 x's
        // reach it without their end. Shorter headers pass whole.
        const std::string first = c.header.substr(0, netpbm_header_most_bytes);
        const result<netpbm_picture> parsed = parse(first, c.file_size);
        // The reason exists only when the parse failed, so a header wrongly accepted must stop the
        // test here.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().reason, c.reason);
    }
}

}  // namespace
}  // namespace rgbconv::test
