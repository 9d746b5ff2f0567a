// The conversion engine in-process: every pair of layouts at band sizes that force
// several bands and segments of a row, exact bytes of the examples, short and long
// inputs, and the failures it reports.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bmp_builder.hpp"
#include "faults.hpp"
#include "formats/engine/conversion.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

image_geometry geometry(int width, int height)
{
    return make_geometry(width, height).value();
}

// The warnings of the last conversion.
std::vector<std::string> warnings;

// Names are given without their extension, which the layout adds: "in" as layout::rgb is in.rgb,
// and as layout::planes it is in.r, in.g and in.b. The returned failure tests false when the
// conversion succeeded. A small band_bytes makes even a tiny picture pass through in many pieces.
failure convert(layout from, layout to, int width, int height, std::size_t band_bytes = default_band_bytes,
                const std::string& from_name = "in", const std::string& to_name = "out")
{
    // Without this, the warnings of an earlier call would still be in the list when a test
    // compares it whole or expects it empty.
    warnings.clear();
    return convert_image({from, from_name}, {to, to_name}, geometry(width, height), warnings, band_bytes);
}

struct layout_pair {
    layout from;
    layout to;
};

// GoogleTest finds this overload by the type of the parameter and prints the case through it;
// without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const layout_pair& p, std::ostream* os)
{
    *os << layout_title(p.from) << " to " << layout_title(p.to);
}

// Both directions of a pair are listed, since reading and writing a layout are separate work. A
// layout paired with itself is left out here.
std::vector<layout_pair> all_pairs()
{
    std::vector<layout_pair> pairs;
    for (const layout from : all_layouts)
        for (const layout to : all_layouts)
            if (from != to)
                pairs.push_back({from, to});
    return pairs;
}

class each_pair : public in_scratch_directory, public ::testing::WithParamInterface<layout_pair> {};

// The input and the expected files are both derived by formula from one planar picture, so the
// engine is compared with the formulas and not with its own output. The input is written once for
// a size and serves all its band sizes, which must give the same bytes.
TEST_P(each_pair, gives_the_layout_formulas_at_every_band_size)
{
    const layout_pair p = GetParam();
    // At three bytes a pixel the rows have 21, 3, 183, 15, 3 and 12 bytes, which a BMP file fills
    // up to a multiple of four with 3, 1, 1, 1, 1 and 0 bytes. Single rows, single columns and a
    // single pixel are among them.
    const struct {
        int width, height;
    } sizes[] = {{7, 5}, {1, 1}, {61, 3}, {5, 1}, {1, 6}, {4, 4}};
    // Bands of one sample and of a few: segments of a row; 21 and 22: one 7-pixel row
    // a band and a little more; 64: several whole rows; the default: the whole picture.
    const std::size_t band_sizes[] = {1, 2, 3, 7, 20, 21, 22, 64, default_band_bytes};
    for (const auto& size : sizes) {
        const bytes planar = test_picture(size.width, size.height);
        write_layout(p.from, "in", layout_files(p.from, planar, size.width, size.height));
        const std::vector<bytes> expected = layout_files(p.to, planar, size.width, size.height);
        for (const std::size_t band_bytes : band_sizes) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", band of " +
                         std::to_string(band_bytes));
            ASSERT_FALSE(convert(p.from, p.to, size.width, size.height, band_bytes));
            const std::vector<std::optional<bytes>> written = read_layout(p.to, "out");
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(written[i], expected[i]) << file_names(p.to, "out")[i];
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in the name of a case, and no two alike,
// so the layout titles have to keep to that.
INSTANTIATE_TEST_SUITE_P(layouts, each_pair, ::testing::ValuesIn(all_pairs()), [](const auto& info) {
    return std::string(layout_title(info.param.from)) + "_to_" + layout_title(info.param.to);
});

// The 2 x 2 example: red plane 1 2 3 4, green 5 6 7 8, blue 9 10 11 12.
struct example {
    // The files stand in the order read_layout returns them: red, green, blue for the planes, and
    // a single file for the other layouts used here.
    layout kind;
    std::vector<bytes> files;
};

void PrintTo(const example& e, std::ostream* os)
{
    *os << layout_title(e.kind);
}

class layouts_2x2 : public in_scratch_directory, public ::testing::WithParamInterface<example> {};

// The way back reads the very files the way out wrote. That alone would not notice a writer and a
// reader that are wrong in the same way, which is why the written bytes are first compared with
// bytes spelled out by hand.
TEST_P(layouts_2x2, written_as_the_example_bytes_and_read_back)
{
    const example& e = GetParam();
    write_bytes("in.rgb", counting(12));
    ASSERT_FALSE(convert(layout::rgb, e.kind, 2, 2, default_band_bytes, "in", "lena"));
    const std::vector<std::optional<bytes>> written = read_layout(e.kind, "lena");
    for (std::size_t i = 0; i < e.files.size(); ++i)
        EXPECT_EQ(written[i], e.files[i]);

    ASSERT_FALSE(convert(e.kind, layout::rgb, 2, 2, default_band_bytes, "lena", "back"));
    EXPECT_EQ(read_bytes("back.rgb"), counting(12));
}

// The header rgbconv gives a 2 x 2 image: 8-byte rows of 6 pixel bytes and 2 of fill.
const bytes bmp_2x2 = {
    'B', 'M', 70, 0, 0, 0,  // signature, file size 54 + 2 * 8
    0, 0, 0, 0,             // reserved
    54, 0, 0, 0,            // offset of the pixel array
    40, 0, 0, 0,            // size of the information header
    2, 0, 0, 0,             // width
    2, 0, 0, 0,             // height
    1, 0,                   // colour planes
    24, 0,                  // bits per pixel
    0, 0, 0, 0,             // compression
    0, 0, 0, 0,             // size of the pixel array
    0, 0, 0, 0, 0, 0, 0, 0, // resolution
    0, 0, 0, 0, 0, 0, 0, 0, // colours in the palette, important colours
    11, 7, 3, 12, 8, 4, 0, 0, 9, 5, 1, 10, 6, 2, 0, 0,  // bottom row first
};

// Follow the top right pixel, red 2, green 6, blue 10. In cpi its samples lie side by side at
// bytes 3 to 5. In cli the top row comes as its reds 1 2, its greens 5 6 and its blues 9 10. In
// the BMP the top row comes last and blue leads, so the pixel reads 10 6 2, followed by two bytes
// of fill.
INSTANTIATE_TEST_SUITE_P(examples, layouts_2x2,
                         ::testing::Values(example{layout::rgb, {counting(12)}},
                                           example{layout::planes, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
                                           example{layout::cpi, {{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}}},
                                           example{layout::cli, {{1, 2, 5, 6, 9, 10, 3, 4, 7, 8, 11, 12}}},
                                           example{layout::bmp, {bmp_2x2}}),
                         [](const auto& info) { return std::string(layout_title(info.param.kind)); });

using conversion = in_scratch_directory;

TEST_F(conversion, bmp_header_fields_hold_all_four_bytes)
{
    // 70000 x 1: the width and the file size need their third byte.
    write_bytes("in.rgb", test_picture(70000, 1));
    // A row of 70000 pixels has 210000 bytes, a multiple of four, so no fill is added and the file
    // is 54 + 210000 = 210054 bytes, 0x033486. The header stores it lowest byte first: 86 34 03
    // 00. The width, 0x011170, becomes 70 11 01 00 in the same way.
    ASSERT_FALSE(convert(layout::rgb, layout::bmp, 70000, 1));
    const bytes file = read_bytes("out.bmp").value();
    ASSERT_EQ(file.size(), 54u + 210000u);
    const bytes header(file.begin(), file.begin() + 54);
    EXPECT_EQ(header, (bytes{'B', 'M', 0x86, 0x34, 0x03, 0x00,  // file size 210054
                             0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                             0x70, 0x11, 0x01, 0x00,  // width 70000
                             1, 0, 0, 0, 1, 0, 24, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(conversion, bmp_of_earlier_versions_without_row_padding_still_reads)
{
    // 3 x 2, rows of 9 bytes back to back, bottom row first, after the header these
    // versions wrote: its file size counts no padding.
    const bytes pixels = {21, 14, 7, 22, 15, 8, 23, 16, 9, 18, 11, 4, 19, 12, 5, 20, 13, 6};
    // The file has 54 + 18 = 72 bytes, where rows filled up to 12 bytes would need 78. Taking the
    // rows as filled would start the top row three bytes late and run past the end.
    write_bytes("old.bmp", bmp_file({.width = 3, .height = 2}, pixels));
    for (const std::size_t band_bytes : {std::size_t{2}, std::size_t{9}, default_band_bytes}) {
        ASSERT_FALSE(convert(layout::bmp, layout::rgb, 3, 2, band_bytes, "old", "out"));
        // The first pixel in the file, 21 14 7, is the bottom left one in the order blue, green,
        // red. Its red 7 therefore comes fourth in the output, after the top row's reds 4 5 6.
        EXPECT_EQ(read_bytes("out.rgb"), (bytes{4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23}));
        EXPECT_TRUE(warnings.empty());
    }
}

// A 3 x 2 BMP file built field by field, with the pixels of test_picture(3, 2).
struct bmp_variant {
    // The defaults describe a file that reads right, so a case names only what it changes.
    // Designated initializers must follow the order of declaration, which a new or moved member
    // has to respect in the table below.
    const char* title = "";
    const char* signature = "BM";
    std::uint32_t info_size = 40;
    // This changes what the header says and not the pixels: built() lays out rows of three pixels
    // whatever stands here.
    std::int32_t width = 3;
    std::int32_t height = 2;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t gap = 0;  // bytes between the headers and the pixels
    std::uint32_t pixel_offset = 0;  // 0: right after the headers and the gap
    // A length in bytes for the whole file, headers included; the default leaves the file as
    // built.
    std::size_t cut_to = SIZE_MAX;
    const char* reason = "";  // empty: read right
};

// Only the sign of the height reaches the pixels: the file holds two rows whether the header says
// 2, -3 or the lowest 32-bit number, and a negative height puts the top row first. So a case with
// a wrong height differs from a good file in its header and the order of its rows, and in nothing
// else.
bytes built(const bmp_variant& f)
{
    // Rows of 9 bytes and 3 of fill, whatever the header says of the picture.
    const bytes pixels = bmp_24_bit_rows(test_picture(3, 2), 3, f.height < 0 ? -2 : 2);
    bytes file = bmp_file({.signature = f.signature, .info_size = f.info_size, .width = f.width, .height = f.height,
                           .planes = f.planes, .bits = f.bits, .compression = f.compression, .gap = f.gap,
                           .pixel_offset = f.pixel_offset},
                          pixels);
    // The smaller of the two lengths is taken so that the file can be shortened but not
    // lengthened; resizing to the default SIZE_MAX would throw.
    file.resize(std::min(f.cut_to, file.size()));
    return file;
}

void PrintTo(const bmp_variant& f, std::ostream* os)
{
    *os << f.title;
}

class bmp_files : public in_scratch_directory, public ::testing::WithParamInterface<bmp_variant> {};

// A refusal has to come out the same at a band smaller than a pixel, at one of nine bytes and at
// the default, and must leave no output file behind. A variant that reads right gives the same
// picture whichever header it carries, and no warning.
TEST_P(bmp_files, are_read_as_their_headers_describe_them_or_refused_with_the_reason)
{
    const bmp_variant& f = GetParam();
    write_bytes("in.bmp", built(f));
    for (const std::size_t band_bytes : {std::size_t{2}, std::size_t{9}, default_band_bytes}) {
        const failure failed = convert(layout::bmp, layout::rgb, 3, 2, band_bytes);
        if (std::string(f.reason).empty()) {
            ASSERT_FALSE(failed) << failed.reason;
            EXPECT_EQ(read_bytes("out.rgb"), test_picture(3, 2));
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(failed.where, stage::reading);
            EXPECT_EQ(failed.file, "in.bmp");
            EXPECT_EQ(failed.reason, f.reason);
            EXPECT_FALSE(fs::exists("out.rgb"));
        }
    }
}

// With a 40-byte information header the file has 14 + 40 + 24 = 78 bytes, the figure in the reason
// for an offset past the end. Compression 4 depends on the header's size: RLE24 in one of 64
// bytes, BI_JPEG in one of 40. A height of -3 is reported as 3, since the sign only gives the
// order of rows. The lowest 32-bit number has no positive counterpart in 32 bits, and so gets a
// reason of its own.
const bmp_variant bmp_variants[] = {
    {.title = "information_header_of_40_bytes"},
    {.title = "of_52_bytes", .info_size = 52},
    {.title = "of_56_bytes", .info_size = 56},
    {.title = "of_108_bytes", .info_size = 108},
    {.title = "of_124_bytes_with_a_gap_before_the_pixels", .info_size = 124, .gap = 16},
    {.title = "top_down", .height = -2},
    {.title = "64_bits", .bits = 64, .reason = "64 bits per pixel; a BMP file has 1, 2, 4, 8, 16, 24 or 32"},
    {.title = "rle8_of_24_bits", .compression = 1,
     .reason = "24 bits per pixel with BI_RLE8, which only 8 bits have"},
    {.title = "bit_fields_of_24_bits", .compression = 3,
     .reason = "24 bits per pixel with colour masks (BI_BITFIELDS), which only 16 and 32 bits have"},
    {.title = "os2_v2_run_length_encoded_24_bits", .info_size = 64, .compression = 4,
     .reason = "compressed (RLE24), which rgbconv does not read"},
    {.title = "embedded_jpeg", .bits = 0, .compression = 4,
     .reason = "compressed (BI_JPEG), which rgbconv does not read"},
    {.title = "embedded_png", .bits = 0, .compression = 5,
     .reason = "compressed (BI_PNG), which rgbconv does not read"},
    {.title = "wrong_signature", .signature = "BA", .reason = "not a BMP file: it does not begin with BM"},
    {.title = "header_size_not_the_typed_one", .width = 4, .reason = "the header says 4 x 2, the size given is 3 x 2"},
    {.title = "top_down_of_another_height", .height = -3, .reason = "the header says 3 x 3, the size given is 3 x 2"},
    {.title = "pixel_offset_past_the_end", .pixel_offset = 1000,
     .reason = "the pixel data at byte 1000 lies past the end of the file (78 bytes)"},
    {.title = "pixel_offset_inside_the_headers", .pixel_offset = 50,
     .reason = "the pixel data at byte 50 would overlap the headers"},
    {.title = "information_header_of_8_bytes", .info_size = 8,
     .reason = "a BMP information header of 8 bytes, which no BMP file has"},
    {.title = "too_short_for_a_header", .cut_to = 20, .reason = "too short for a BMP file (20 bytes)"},
    {.title = "two_planes", .planes = 2, .reason = "2 colour planes; a BMP file has 1"},
    {.title = "one_bit_without_a_palette", .bits = 1, .reason = "1 bit per pixel and no palette before the pixel data"},
    {.title = "height_of_the_lowest_32_bit_number", .height = INT32_MIN,
     .reason = "a height of -2147483648, which has no positive row count"},
};

INSTANTIATE_TEST_SUITE_P(variants, bmp_files, ::testing::ValuesIn(bmp_variants),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(conversion, bmp_pixel_data_cut_short_reads_as_zero_with_a_warning)
{
    // The 70 bytes are the headers' 54, a bottom row of 9 with its 3 of fill, then one pixel and
    // the first byte of the next. That matches neither the 78 bytes of filled rows nor the 72 of
    // rows back to back. Only the warning is checked here; each_input checks which samples turn to
    // zero.
    const bmp_variant f{.title = "cut short", .cut_to = 54 + 12 + 4};  // the bottom row and a pixel of the top one
    write_bytes("in.bmp", built(f));
    ASSERT_FALSE(convert(layout::bmp, layout::rgb, 3, 2));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "in.bmp has 70 bytes; its header and 3 x 2 pixels need 78; the missing bytes read as zero"});
}

// A 1 x 5 plane needs five bytes. Red is one short and green one over, and each gets its own
// warning, in the order of the planes; blue fits and gets none. A wrong length does not make the
// conversion fail.
TEST_F(conversion, raw_inputs_of_the_wrong_length_are_warned_of)
{
    write_bytes("in.r", bytes(4));
    write_bytes("in.g", bytes(6));
    write_bytes("in.b", bytes(5));
    ASSERT_FALSE(convert(layout::planes, layout::rgb, 1, 5));
    EXPECT_EQ(warnings, (std::vector<std::string>{"in.r has 4 bytes; 1 x 5 needs 5; the missing bytes read as zero",
                                                  "in.g has 6 bytes; 1 x 5 needs 5; the extra bytes are ignored"}));
}

class each_input : public in_scratch_directory, public ::testing::WithParamInterface<layout> {};

// The expected picture is rebuilt from the cut files by planar_from, because the same cut loses
// different samples in each layout: the end of the blue plane in rgb, the last pixels in cpi, the
// end of all three planes in separate files.
TEST_P(each_input, short_files_read_as_zero_and_long_files_as_far_as_needed)
{
    const layout kind = GetParam();
    const bytes planar = test_picture(5, 3);
    const std::vector<bytes> full = layout_files(kind, planar, 5, 3);
    // Each file cut at several lengths: nothing, three bytes, all but the last byte; a
    // BMP, PPM or PAM file keeps its header.
    const std::string pam_header = "P7\nWIDTH 5\nHEIGHT 3\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    // These lengths must match the headers layout_files writes, or the cuts would fall inside a
    // header or further into the pixels than meant. Layouts without a header can be cut down to
    // nothing.
    const std::size_t header = kind == layout::bmp   ? 54
                               : kind == layout::ppm ? std::string("P6\n5 3\n255\n").size()
                               : kind == layout::pam ? pam_header.size()
                                                     : 0;
    // The first file speaks for all, as the three planes are equally long: 15 bytes each here,
    // kept at 0, 3 and 14. The BMP has 54 + 3 * 16 = 102 bytes, so its longest cut, 101, loses
    // only a byte of fill.
    for (const std::size_t keep : {header, header + 3, full.front().size() - 1}) {
        SCOPED_TRACE("keeping " + std::to_string(keep) + " bytes");
        std::vector<bytes> cut = full;
        for (bytes& file : cut)
            file.resize(std::min(keep, file.size()));
        write_layout(kind, "in", cut);
        for (const std::size_t band_bytes : {std::size_t{4}, default_band_bytes}) {
            // The output is cpi for cpi input too, so this also covers a layout converted to
            // itself, which each_pair leaves out.
            ASSERT_FALSE(convert(kind, layout::cpi, 5, 3, band_bytes));
            EXPECT_EQ(read_bytes("out.cpi"), layout_files(layout::cpi, planar_from(kind, cut, 5, 3), 5, 3)[0]);
        }
    }
    // The added bytes are not zero, so that one taken for a sample would not pass as a missing
    // byte.
    std::vector<bytes> longer = full;
    for (bytes& file : longer)
        file.insert(file.end(), 100, 0x77);
    write_layout(kind, "in", longer);
    ASSERT_FALSE(convert(kind, layout::rgb, 5, 3));
    EXPECT_EQ(read_bytes("out.rgb"), planar);
}

TEST_P(each_input, an_empty_image_still_needs_its_input_and_finishes_at_once)
{
    const layout kind = GetParam();
    // No input has been written yet. With a width of 0 there is not a single sample to read, and
    // still the missing file must be reported; for the planes it is the red one, the first.
    const failure missing = convert(kind, layout::cli, 0, 2147483647);
    EXPECT_EQ(missing.where, stage::reading);
    EXPECT_EQ(missing.file, file_names(kind, "in").front());
    EXPECT_EQ(missing.reason, "No such file or directory");

    // The other side is the largest int, so a loop over the rows of the picture 0 pixels wide
    // would go round some two billion times for nothing.
    for (const auto& [width, height] : {std::pair{0, 2147483647}, std::pair{2147483647, 0}}) {
        write_layout(kind, "in", layout_files(kind, {}, width, height));
        ASSERT_FALSE(convert(kind, layout::cli, width, height));
        EXPECT_EQ(read_bytes("out.cli"), bytes{});
        ASSERT_FALSE(convert(kind, layout::bmp, width, height));
        // The headers alone, 14 + 40 bytes: a BMP file without pixels is still written as a BMP
        // file.
        EXPECT_EQ(read_bytes("out.bmp")->size(), 54u);
    }
}

INSTANTIATE_TEST_SUITE_P(layouts, each_input, ::testing::ValuesIn(all_layouts),
                         [](const auto& info) { return std::string(layout_title(info.param)); });

// One rule covers all the faults: an obstacle where the input belongs is a failure of reading and
// leaves no output, and one where the output belongs is a failure of writing. The file named is
// the one the obstacle stands in for.
TEST_F(conversion, obstacles_in_a_files_place_are_reported)
{
    for (const fault what : all_faults) {
        if (what == fault::file_size_limit)
            continue;  // a limit on the whole process: the fault table sets it on the program
        SCOPED_TRACE(fault_name(what));
        const char* name = is_input_fault(what) ? "in.rgb" : "out.cpi";
        // For an output fault the input has to be good, or the conversion would stop at reading
        // and not reach the obstacle.
        if (!is_input_fault(what))
            write_bytes("in.rgb", test_picture(4, 4));
        // A fatal assertion inside a helper ends only the helper; this macro ends the test as
        // well, so that no conversion runs against an obstacle that was not set up.
        ASSERT_NO_FATAL_FAILURE(place_fault(what, name));
        const failure f = convert(layout::rgb, layout::cpi, 4, 4);
        EXPECT_EQ(f.where, is_input_fault(what) ? stage::reading : stage::writing);
        EXPECT_EQ(f.file, name);
        EXPECT_EQ(f.reason, fault_reason(what));
        if (is_input_fault(what)) {
            EXPECT_FALSE(fs::exists("out.cpi"));
        }
        // An obstacle may be a folder as well as a file, and the output may not exist at all;
        // remove_all copes with each, and the next fault starts from an empty place.
        fs::remove_all("in.rgb");
        fs::remove_all("out.cpi");
    }
}

TEST_F(conversion, an_output_in_a_missing_folder_is_reported)
{
    write_bytes("in.rgb", test_picture(4, 4));
    // The folder belongs to the output's name, and the reason repeats the full name with the
    // extension added. The listing below shows that none of the missing folders was made on the
    // way.
    const failure f = convert(layout::rgb, layout::cpi, 4, 4, default_band_bytes, "in", "no/such/directory/out");
    EXPECT_EQ(f.where, stage::writing);
    EXPECT_EQ(f.reason, "No such file or directory; no/such/directory/out.cpi was not created");
    EXPECT_EQ(directory_listing(), std::set<std::string>{"in.rgb"});
}

TEST_F(conversion, devices_are_written_in_place)
{
    write_bytes("in.rgb", test_picture(4, 4));
    // A new file renamed into place would replace the link or the device itself, so the bytes have
    // to go through the link to the device. That the link is still there afterwards shows the
    // first was not done.
    fs::create_symlink("/dev/null", "out.bmp");
    EXPECT_FALSE(convert(layout::rgb, layout::bmp, 4, 4));
    EXPECT_TRUE(fs::is_symlink("out.bmp"));
}

// The obstacle sits at the last of the three names, so red and green could already have been
// replaced when it is met. Both must still hold their old bytes, and the listing must show no
// temporary file.
TEST_F(conversion, plane_files_are_replaced_all_three_or_none)
{
    write_bytes("in.rgb", test_picture(4, 4));
    const bytes old = {'o', 'l', 'd'};
    write_bytes("out.r", old);
    write_bytes("out.g", old);
    fs::create_directory("out.b");  // the third plane cannot be written
    const failure f = convert(layout::rgb, layout::planes, 4, 4);
    EXPECT_EQ(f.where, stage::writing);
    EXPECT_EQ(f.file, "out.b");
    EXPECT_EQ(f.reason, "Is a directory; out.r and out.g are unchanged");
    EXPECT_EQ(read_bytes("out.r"), old);
    EXPECT_EQ(read_bytes("out.g"), old);
    EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "out.r", "out.g", "out.b"}));
}

TEST_F(conversion, links_are_followed_and_kept_and_permissions_carry_over)
{
    const bytes planar = test_picture(3, 5);
    write_bytes("in.rgb", planar);
    fs::create_directory("real");
    write_bytes("real/pic.cpi", {'o', 'l', 'd'});
    // Permissions for the owner alone differ from what a new file gets under a common umask such
    // as 022, which is 0644, so the check below can tell modes carried over from modes newly
    // given.
    ASSERT_EQ(::chmod("real/pic.cpi", 0600), 0);
    fs::create_symlink("real/pic.cpi", "link.cpi");
    fs::create_symlink("link.cpi", "out.cpi");  // a chain of two links
    ASSERT_FALSE(convert(layout::rgb, layout::cpi, 3, 5));
    EXPECT_EQ(fs::read_symlink("out.cpi"), "link.cpi");
    EXPECT_EQ(fs::read_symlink("link.cpi"), "real/pic.cpi");
    EXPECT_EQ(read_bytes("real/pic.cpi"), layout_files(layout::cpi, planar, 3, 5)[0]);
    struct stat status {};
    ASSERT_EQ(::stat("real/pic.cpi", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "real", "link.cpi", "out.cpi"}));
    // The replacement is made in the folder the links lead to, so a forgotten temporary would show
    // here and not in the listing above. The count of one is pic.cpi itself.
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

TEST_F(conversion, a_new_output_takes_the_umask)
{
    write_bytes("in.rgb", test_picture(2, 2));
    // A new file starts from 0666, and 027 takes away the group's write bit and all of the others'
    // bits: 0640. The umask belongs to the whole process, so it is put back before the first
    // assertion, which on failure would return and leave it changed for later tests.
    const mode_t previous = ::umask(027);
    const failure f = convert(layout::rgb, layout::cli, 2, 2);
    ::umask(previous);
    ASSERT_FALSE(f);
    struct stat status {};
    ASSERT_EQ(::stat("out.cli", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// The output's name leads to the file being read. Writing into that file directly would destroy
// samples before they are read, most plainly with bands of 7 bytes out of 60, so the input has to
// stay whole until the last band is done.
TEST_F(conversion, an_output_linked_to_the_input_gets_the_right_bytes)
{
    const bytes planar = test_picture(5, 4);
    const struct {
        layout from, to;
        const char* link;    // an output name ...
        const char* target;  // ... linked to the input
    } cases[] = {
        {layout::rgb, layout::cpi, "pic.cpi", "pic.rgb"},
        {layout::cpi, layout::rgb, "pic.rgb", "pic.cpi"},
        {layout::rgb, layout::planes, "pic.r", "pic.rgb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        write_layout(c.from, "pic", layout_files(c.from, planar, 5, 4));
        fs::create_symlink(c.target, c.link);
        for (const std::size_t band_bytes : {std::size_t{7}, default_band_bytes}) {
            // The conversion before this one replaced the input with its output through the link,
            // so the input has to be written again for the next band size.
            write_layout(c.from, "pic", layout_files(c.from, planar, 5, 4));
            ASSERT_FALSE(convert(c.from, c.to, 5, 4, band_bytes, "pic", "pic"));
            const std::vector<std::optional<bytes>> written = read_layout(c.to, "pic");
            const std::vector<bytes> expected = layout_files(c.to, planar, 5, 4);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(written[i], expected[i]);
            EXPECT_TRUE(fs::is_symlink(c.link));
        }
    }
}

TEST_F(conversion, a_read_error_leaves_the_old_output)
{
    // The process's own memory, read at an address that is not mapped: EIO, after the
    // red and green planes were already copied.
    write_bytes("pic.r", test_picture(4, 4));
    // Both planes hold 48 bytes where 4 x 4 needs 16; the surplus is ignored and plays no part in
    // the failure.
    write_bytes("pic.g", test_picture(4, 4));
    fs::create_symlink("/proc/self/mem", "pic.b");
    write_bytes("pic.rgb", {'o', 'l', 'd'});
    for (const std::size_t band_bytes : {std::size_t{5}, default_band_bytes}) {
        const failure f = convert(layout::planes, layout::rgb, 4, 4, band_bytes, "pic", "pic");
        EXPECT_EQ(f.where, stage::reading);
        EXPECT_EQ(f.file, "pic.b");
        EXPECT_EQ(f.reason, "Input/output error");
        EXPECT_EQ(read_bytes("pic.rgb"), (bytes{'o', 'l', 'd'}));
        // The blue plane fails when part of the new picture may already have been written, so the
        // listing makes sure that no unfinished file is left beside the old one.
        EXPECT_EQ(directory_listing(), (std::set<std::string>{"pic.r", "pic.g", "pic.b", "pic.rgb"}));
    }
}

// The first number in statm is the size of the process's address space in pages, the same quantity
// RLIMIT_AS limits in bytes.
std::uint64_t address_space_in_use()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// To be run only in a process about to end: it lowers the hard limit along with the soft one, and
// an ordinary process cannot raise that again.
bool allocation_fails_with_little_address_space()
{
    const std::uint64_t limit = address_space_in_use() + (std::uint64_t{64} << 20);
    const rlimit address_space{limit, limit};
    ::setrlimit(RLIMIT_AS, &address_space);
    // The picture is 8192 * 8192 * 3 bytes, or 192 MiB, so even a band cut down to the size of the
    // picture would not fit into the 64 MiB left.
    const failure f = convert(layout::rgb, layout::cpi, 8192, 8192, std::size_t{256} << 20, "none", "out");
    // The file name must be empty, because the failure concerns memory and no file had been
    // opened.
    return f.where == stage::allocation && f.reason == "Cannot allocate memory" && f.file.empty();
}

// EXPECT_EXIT runs its statement in a child process, so the limit does not touch the tests that
// follow. The child reports through its exit status, 0 for the expected failure, and leaves by
// _Exit, which skips destructors and exit handlers that might need memory under the limit.
TEST_F(conversion, a_band_that_does_not_fit_is_reported_before_any_file_is_opened)
{
    if (under_address_sanitizer())
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
    // In a child process with 64 MiB of address space to spare, a band of 256 MiB; its
    // input does not exist, so a failure to open it would be the wrong answer.
    EXPECT_EXIT(std::_Exit(allocation_fails_with_little_address_space() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists("out.cpi"));
}

}  // namespace
}  // namespace rgbconv::test
