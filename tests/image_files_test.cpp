// The readers and writers on small files: exact bytes, short and long files, and the
// failures they report.

#include <filesystem>
#include <string>

#include "formats/image_files.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

using reader = int (*)(unsigned char*, int, int, const char*);
using writer = int (*)(const unsigned char*, int, int, const char*);

// Pairs a reader and a writer with the extension they add themselves: the tests hand both a bare
// name such as "pic" and use the extension only to find, replace or block the file on disk.
struct layout {
    const char* title;
    const char* extension;
    reader read;
    writer write;
};

// The layouts that keep a picture in one file, so each_layout can cut, lengthen or block that file
// by name. The three plane files need their own tests further down.
const layout single_file_layouts[] = {
    {"rgb", ".rgb", read_rgb, write_rgb},
    {"cpi", ".cpi", read_cpi, write_cpi},
    {"cli", ".cli", read_cli, write_cli},
    {"bmp", ".bmp", read_bmp, write_bmp},
};

// The header write_bmp gives a 2 x 2 image: 8-byte rows of 6 pixel bytes and 2 of fill.
const bytes bmp_header_2x2 = {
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
};

// Takes `a` by value, so appending leaves the caller's bytes alone; bmp_header_2x2 is const and is
// passed in here.
bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct example {
    const char* title;
    const char* extension;
    reader read;
    writer write;
    bytes file;  // what the 2 x 2 image 1..12 is in that layout
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as a dump of its raw bytes.
void PrintTo(const example& e, std::ostream* os)
{
    *os << e.title;
}

// The scratch directory fixture is already a test, so only the parameter interface is added;
// TestWithParam would bring in a second ::testing::Test base.
class layouts_2x2 : public in_scratch_directory, public ::testing::WithParamInterface<example> {};

TEST_P(layouts_2x2, writer_gives_the_example_bytes_and_reader_takes_them_back)
{
    const example& e = GetParam();
    const bytes planar = counting(12);
    ASSERT_EQ(e.write(planar.data(), 2, 2, "lena"), 0);
    EXPECT_EQ(read_bytes(std::string("lena") + e.extension), e.file);

    // 0xEE is not among the samples 1..12, so a sample the reader fails to set shows up in the
    // comparison.
    bytes image(12, 0xEE);
    ASSERT_EQ(e.read(image.data(), 2, 2, "lena"), 0);
    EXPECT_EQ(image, planar);
}

// The planes are 1..4, 5..8 and 9..12. Pixel interleaving starts with the first sample of each
// plane, 1, 5, 9; line interleaving with the top row of each, 1, 2, then 5, 6, then 9, 10. The bmp
// starts with the bottom row, blue first, so its first pixel is 11, 7, 3, and two zeros fill each
// 6-byte row to 8.
INSTANTIATE_TEST_SUITE_P(
    examples, layouts_2x2,
    ::testing::Values(example{"rgb", ".rgb", read_rgb, write_rgb, counting(12)},
                      example{"cpi", ".cpi", read_cpi, write_cpi, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}},
                      example{"cli", ".cli", read_cli, write_cli, {1, 2, 5, 6, 9, 10, 3, 4, 7, 8, 11, 12}},
                      example{"bmp", ".bmp", read_bmp, write_bmp,
                              joined(bmp_header_2x2, {11, 7, 3, 12, 8, 4, 0, 0, 9, 5, 1, 10, 6, 2, 0, 0})}),
    [](const auto& info) { return std::string(info.param.title); });

using image_files = in_scratch_directory;

TEST_F(image_files, planes_go_one_to_a_file)
{
    const bytes planar = counting(12);
    ASSERT_EQ(write_planes(planar.data(), 2, 2, "lena"), 0);
    EXPECT_EQ(read_bytes("lena.r"), (bytes{1, 2, 3, 4}));
    EXPECT_EQ(read_bytes("lena.g"), (bytes{5, 6, 7, 8}));
    EXPECT_EQ(read_bytes("lena.b"), (bytes{9, 10, 11, 12}));
    bytes image(12, 0xEE);
    ASSERT_EQ(read_planes(image.data(), 2, 2, "lena"), 0);
    EXPECT_EQ(image, planar);
}

// At width 1 a line of one channel is a single sample, so both interleavings write one sample of
// each channel per row. At height 1 the only line of each channel is its whole plane, so the cli
// file equals the planar bytes.
TEST_F(image_files, width_1_interleaves_alike_and_height_1_lines_are_the_planes)
{
    const bytes column = test_picture(1, 6);
    ASSERT_EQ(write_cpi(column.data(), 1, 6, "column"), 0);
    ASSERT_EQ(write_cli(column.data(), 1, 6, "column"), 0);
    EXPECT_EQ(read_bytes("column.cpi"), read_bytes("column.cli"));

    const bytes row = test_picture(6, 1);
    ASSERT_EQ(write_cli(row.data(), 6, 1, "row"), 0);
    EXPECT_EQ(read_bytes("row.cli"), row);
}

TEST_F(image_files, bmp_sizes_follow_the_padded_stride)
{
    // File sizes are 54 + height * stride: 3 x 2 has 9 pixel bytes a row, padded to 12, giving 54
    // + 24 = 78. With a zero width or height the file is the header alone, and writing it still
    // succeeds.
    const struct {
        int width, height;
        std::size_t file_bytes;
    } cases[] = {{3, 2, 78}, {4, 3, 90}, {1, 1, 58}, {5, 1, 70}, {0, 0, 54}, {0, 9, 54}, {9, 0, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const bytes planar = test_picture(c.width, c.height);
        ASSERT_EQ(write_bmp(planar.data(), c.width, c.height, "pic"), 0);
        const bytes file = read_bytes("pic.bmp").value();
        ASSERT_EQ(file.size(), c.file_bytes);
        // The header's numbers are little-endian, so the lowest byte comes first. Two bytes are
        // enough for the small widths and heights below.
        EXPECT_EQ(file[2] | file[3] << 8 | file[4] << 16 | file[5] << 24, static_cast<int>(c.file_bytes));
        EXPECT_EQ(file[18] | file[19] << 8, c.width);
        EXPECT_EQ(file[22] | file[23] << 8, c.height);
        // Rounds the row up to a multiple of 4: width 3 gives (9 + 3) / 4 * 4 = 12, so bytes 9 to
        // 11 of each row must be zero. Width 4 is already 12, and the inner loop checks nothing.
        const std::size_t stride = (3 * static_cast<std::size_t>(c.width) + 3) / 4 * 4;
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.height); ++i)
            for (std::size_t fill = 3 * static_cast<std::size_t>(c.width); fill < stride; ++fill)
                EXPECT_EQ(file[54 + i * stride + fill], 0) << "row " << i;
    }
}

TEST_F(image_files, bmp_of_earlier_versions_without_row_padding_still_reads)
{
    // 3 x 2, rows of 9 bytes back to back, bottom row first.
    const bytes pixels = {21, 14, 7, 22, 15, 8, 23, 16, 9, 18, 11, 4, 19, 12, 5, 20, 13, 6};
    // The header is all zeros and says nothing about the rows. The file has 54 + 18 = 72 bytes,
    // where padded rows would make it 78.
    write_bytes("old.bmp", joined(bytes(54, 0), pixels));
    bytes image(18, 0xEE);
    ASSERT_EQ(read_bmp(image.data(), 3, 2, "old"), 0);
    EXPECT_EQ(image, (bytes{4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23}));
}

TEST_F(image_files, bmp_header_is_not_examined)
{
    // A header that claims 100 x 100 at 32 bits, top-down, with pixels at offset 138:
    // the typed size and the 54-byte layout rule all the same.
    const bytes planar = test_picture(3, 2);
    ASSERT_EQ(write_bmp(planar.data(), 3, 2, "pic"), 0);
    bytes file = read_bytes("pic.bmp").value();
    // Each of these fields held a small number, so its low byte is enough to change it; only the
    // negative height needs all four bytes.
    file[10] = 138;
    file[18] = 100;
    file[22] = 0x9C, file[23] = 0xFF, file[24] = 0xFF, file[25] = 0xFF;  // -100
    file[28] = 32;
    // With this the file is 79 bytes, one more than the padded size, and its rows must still be
    // read as padded.
    file.push_back(0x55);  // and a trailing byte
    write_bytes("pic.bmp", file);
    bytes image(18, 0xEE);
    ASSERT_EQ(read_bmp(image.data(), 3, 2, "pic"), 0);
    EXPECT_EQ(image, planar);
}

void PrintTo(const layout& l, std::ostream* os)
{
    *os << l.title;
}

class each_layout : public in_scratch_directory, public ::testing::WithParamInterface<layout> {};

TEST_P(each_layout, short_file_leaves_zeros_and_long_file_is_read_as_far_as_needed)
{
    const layout& l = GetParam();
    const std::string name = std::string("pic") + l.extension;
    const bytes planar = test_picture(5, 3);
    ASSERT_EQ(l.write(planar.data(), 5, 3, "pic"), 0);
    const bytes full = read_bytes(name).value();

    write_bytes(name, joined(full, bytes(100, 0x77)));
    bytes image(planar.size(), 0xEE);
    ASSERT_EQ(l.read(image.data(), 5, 3, "pic"), 0);
    EXPECT_EQ(image, planar);

    // The image still holds the picture from the read before, so the zeros counted below must have
    // been written by this read. In a bmp these three bytes are header only, and no pixel is left.
    write_bytes(name, bytes(full.begin(), full.begin() + 3));
    ASSERT_EQ(l.read(image.data(), 5, 3, "pic"), 0);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xEE), 0);
    // Three bytes can supply at most three samples, so at least 42 of the 45 must be zero.
    EXPECT_GE(std::count(image.begin(), image.end(), 0), static_cast<long>(image.size()) - 3);

    // An empty file is a successful read of a black picture, unlike a missing one, which the next
    // test expects to fail.
    write_bytes(name, bytes{});
    ASSERT_EQ(l.read(image.data(), 5, 3, "pic"), 0);
    EXPECT_EQ(image, bytes(planar.size(), 0));
}

TEST_P(each_layout, failures_are_minus_one)
{
    const layout& l = GetParam();
    const std::string name = std::string("pic") + l.extension;
    bytes image = test_picture(4, 4);
    // Has to come first: the steps below put a directory and then a link under this name.
    EXPECT_EQ(l.read(image.data(), 4, 4, "pic"), -1) << "missing input";

    fs::create_directory(name);
    EXPECT_EQ(l.read(image.data(), 4, 4, "pic"), -1) << "input is a directory";
    EXPECT_EQ(l.write(image.data(), 4, 4, "pic"), -1) << "output is a directory";
    fs::remove(name);

    // On Linux /dev/full opens normally but fails each write for lack of space. So few bytes may
    // sit in a buffer until it is flushed or closed, so the writer has to report a failure that
    // late too.
    fs::create_symlink("/dev/full", name);
    EXPECT_EQ(l.write(image.data(), 4, 4, "pic"), -1) << "write does not complete";

    // The link is still there, and /dev/full reads as endless zeros, so the input can be opened
    // and read; the failure has to come from the negative width.
    EXPECT_EQ(l.read(image.data(), -4, 4, "pic"), -1) << "negative width";
    EXPECT_EQ(l.write(image.data(), 4, -4, "pic"), -1) << "negative height";
}

TEST_P(each_layout, names_past_127_characters_are_refused)
{
    const layout& l = GetParam();
    const bytes image = test_picture(2, 2);
    // The limit counts the extension: with ".rgb" the name is 123 letters, 127 characters in all.
    // One more letter makes 128 and must be refused.
    const std::string fits(127 - std::string(l.extension).size(), 'n');
    EXPECT_EQ(l.write(image.data(), 2, 2, fits.c_str()), 0);
    EXPECT_EQ(l.write(image.data(), 2, 2, (fits + "n").c_str()), -1);
}

// The titles become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(layouts, each_layout, ::testing::ValuesIn(single_file_layouts),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(image_files, plane_files_fail_at_the_first_plane_that_fails)
{
    const bytes planar = counting(12);
    // A directory in the place of the second plane makes exactly that file fail. The red plane,
    // written before it, stays on disk, and the blue one is never created.
    fs::create_directory("lena.g");
    EXPECT_EQ(write_planes(planar.data(), 2, 2, "lena"), -1);
    EXPECT_EQ(read_bytes("lena.r"), (bytes{1, 2, 3, 4}));
    EXPECT_FALSE(fs::exists("lena.b"));

    // With red left from the write above and blue supplied here, green is the only plane that can
    // make the read fail.
    write_bytes("lena.b", {9, 10, 11, 12});
    bytes image(12, 0xEE);
    EXPECT_EQ(read_planes(image.data(), 2, 2, "lena"), -1);

    const std::string fits(125, 'n');  // fits + ".r" is 127 characters
    EXPECT_EQ(write_planes(planar.data(), 2, 2, fits.c_str()), 0);
    EXPECT_EQ(write_planes(planar.data(), 2, 2, (fits + "n").c_str()), -1);
    EXPECT_FALSE(fs::exists(fits + "n.r")) << "all three names are formed before any file is opened";
}

}  // namespace
}  // namespace rgbconv::test
