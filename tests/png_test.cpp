// PNG files read and written, checked through the tests' own PNG coder
// (png_test_files.hpp): each layout's formulas to PNG and back, every colour type and
// depth read, and bad files refused with their reason.

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/engine/conversion.hpp"
#include "layout_formulas.hpp"
#include "png_test_files.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

#if RGBCONV_HAS_SPNG

struct png_size {
    int width, height;
};
// The picture 7 wide has rows of 7 * 3 = 21 RGB bytes, so the bands of 21 and 22 bytes below are
// exactly one of its rows and one byte more.
const png_size sizes[] = {{7, 5}, {1, 1}, {61, 3}, {5, 1}, {1, 6}, {9, 9}};
// Segments of a row (1 to 7 samples), a row and a little more, several rows, all.
const std::size_t band_sizes[] = {1, 2, 7, 21, 22, 64, default_band_bytes};

// Shared by the tests through convert(), which empties it first, so it holds what the latest
// conversion reported and nothing older.
std::vector<std::string> warnings;

// Converts between files in the current scratch directory. The result tests true when the
// conversion failed, which is why the tests wrap successful calls in ASSERT_FALSE.
failure convert(const named_image& from, const named_image& to, int width, int height, std::size_t band_bytes)
{
    warnings.clear();
    return convert_image(from, to, make_geometry(width, height).value(), warnings, band_bytes);
}

// The scratch fixture already brings the gtest test class, so only WithParamInterface is added to
// supply GetParam().
class png_to_and_from : public in_scratch_directory, public ::testing::WithParamInterface<layout> {};

// For each size the inputs are written once, then converted both ways at every band size. The
// expected bytes don't depend on the band, so a result that changes with it fails.
TEST_P(png_to_and_from, each_layout_at_every_band_size)
{
    const layout kind = GetParam();
    for (const png_size& size : sizes) {
        const bytes planar = test_picture(size.width, size.height);
        write_layout(kind, "in", layout_files(kind, planar, size.width, size.height));
        // Seven bytes to an IDAT chunk splits the zlib stream over many chunks, and filter 4 makes
        // a row depend on the row above, which may lie in an earlier band.
        write_bytes("in.png", png_file(planar, size.width, size.height, {.filter = 4, .idat_bytes = 7}));
        for (const std::size_t band_bytes : band_sizes) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", band of " +
                         std::to_string(band_bytes));
            ASSERT_FALSE(convert({kind, "in"}, {layout::png, "out"}, size.width, size.height, band_bytes));
            std::string reason;
            // When the output can't be decoded, planar_of_png returns an empty optional. That
            // compares unequal to the picture, and reason says why.
            EXPECT_EQ(planar_of_png(*read_bytes("out.png"), reason), planar) << reason;
            ASSERT_FALSE(convert({layout::png, "in"}, {kind, "out"}, size.width, size.height, band_bytes));
            const std::vector<bytes> expected = layout_files(kind, planar, size.width, size.height);
            const std::vector<std::optional<bytes>> written = read_layout(kind, "out");
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(written[i], expected[i]) << file_names(kind, "out")[i];
            EXPECT_TRUE(warnings.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(layouts, png_to_and_from, ::testing::ValuesIn(all_layouts),
                         [](const auto& info) { return std::string(layout_title(info.param)); });

// A grey picture, so that every colour type holds it.
bytes grey_picture(int width, int height)
{
    // The first of three equal planes is copied over the other two: at 13 x 11 a plane is 143
    // bytes, copied to offsets 143 and 286.
    bytes planar = test_picture(width, height);
    const std::size_t plane = planar.size() / 3;
    std::copy_n(planar.begin(), plane, planar.begin() + static_cast<std::ptrdiff_t>(plane));
    std::copy_n(planar.begin(), plane, planar.begin() + static_cast<std::ptrdiff_t>(2 * plane));
    return planar;
}

TEST_F(in_scratch_directory, png_files_of_every_colour_type_and_depth_are_read_as_8_bit_rgb)
{
    // Each colour type is listed with the depths PNG allows it, 15 pairs in all. With and without
    // interlacing and with five filters that makes 150 files.
    const struct {
        int colour_type;
        std::vector<int> depths;
    } types[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    // 13 pixels don't fill whole bytes at depths 1, 2 and 4, so rows end in padding bits. Both
    // sides exceed 4, so none of the seven interlacing passes is empty.
    const png_size size{13, 11};
    for (const auto& type : types)
        for (const int depth : type.depths)
            for (const bool interlaced : {false, true})
                for (const int filter : {0, 1, 2, 3, 4}) {
                    SCOPED_TRACE("colour type " + std::to_string(type.colour_type) + ", " + std::to_string(depth) +
                                 " bits" + (interlaced ? ", interlaced" : "") + ", filter " + std::to_string(filter));
                    // A palette picture must be grey too: with three equal planes it has at most
                    // 256 colours, as many as an 8-bit index reaches.
                    bytes planar = type.colour_type == 2 || type.colour_type == 6 ? test_picture(size.width, size.height)
                                                                                : grey_picture(size.width, size.height);
                    // At depth 2 the values become 0, 7, 14 and 21, so the four palette indices
                    // differ from the colours they stand for.
                    if (type.colour_type == 3 && depth < 8)  // as few colours as the depth indexes
                        for (unsigned char& v : planar)
                            v = static_cast<unsigned char>(v % (1u << depth) * 7);
                    write_bytes("in.png", png_file(planar, size.width, size.height,
                                                   {.colour_type = type.colour_type, .bit_depth = depth,
                                                    .interlaced = interlaced, .filter = filter, .ancillary = true}));
                    // This must follow the writing of the file: planar turns from the picture put
                    // in into the one expected out. At depth 2 a sample of 100 is stored as 100 >>
                    // 6 = 1 and expected back as 1 * 255 / 3 = 85.
                    if (type.colour_type == 0 && depth < 8)  // the depth's values, widened to the full range
                        for (unsigned char& v : planar)
                            v = static_cast<unsigned char>((v >> (8 - depth)) * 255 / ((1 << depth) - 1));
                    ASSERT_FALSE(convert({layout::png, "in"}, {layout::rgb, "out"}, size.width, size.height, 64));
                    EXPECT_EQ(read_bytes("out.rgb"), planar);
                }
}

TEST_F(in_scratch_directory, bad_png_files_are_refused_with_their_reason_and_nothing_is_written)
{
    const bytes good = png_file(test_picture(8, 6), 8, 6, {.idat_bytes = 20});
    // Overwrites one byte and leaves the chunk's CRC as it was. Byte 40 is the last letter of the
    // type of the chunk after IHDR, which the CRC covers.
    const auto changed = [&](std::size_t at, unsigned char value) {
        bytes file = good;
        file[at] = value;
        return file;
    };
    // Bytes 0 to 7 are the signature, 8 to 15 the length and type of IHDR, 16 to 23 the width and
    // height, so the depth is byte 24. With a matching CRC, the depth itself has to be what is
    // refused.
    bytes bad_ihdr = good;  // a bit depth of 3, its CRC made right
    bad_ihdr[24] = 3;
    {
        const bytes chunk = png_chunk("IHDR", bytes(bad_ihdr.begin() + 16, bad_ihdr.begin() + 29));
        std::copy(chunk.begin(), chunk.end(), bad_ihdr.begin() + 8);
    }
    // The first 33 bytes are the signature (8) and the whole IHDR chunk (12 + 13).
    bytes bad_zlib(good.begin(), good.begin() + 33);  // an IDAT whose bytes are no zlib stream
    for (const bytes& chunk : {png_chunk("IDAT", bytes(40, 0xff)), png_chunk("IEND", {})})
        bad_zlib.insert(bad_zlib.end(), chunk.begin(), chunk.end());
    bytes no_pixels(good.begin(), good.begin() + 33);  // 20000 x 20000, and no IDAT
    // Width and height start at 16 and 20, big-endian. Their upper two bytes are already zero, and
    // 0x4e20 is 20000.
    for (std::size_t i : {16u, 20u}) {
        no_pixels[i + 2] = 0x4e;
        no_pixels[i + 3] = 0x20;
    }
    {
        const bytes chunk = png_chunk("IHDR", bytes(no_pixels.begin() + 16, no_pixels.begin() + 29));
        std::copy(chunk.begin(), chunk.end(), no_pixels.begin() + 8);
        const bytes end = png_chunk("IEND", {});
        no_pixels.insert(no_pixels.end(), end.begin(), end.end());
    }
    // Each reason is the start of the expected message; the check below compares just that many
    // characters, since more detail may follow.
    const struct {
        const char* title;
        bytes file;
        int width, height;
        std::string reason;
    } cases[] = {
        {"signature", changed(1, 'Q'), 8, 6, "not a PNG file: its first bytes are not the PNG signature"},
        {"crc", changed(40, good[40] ^ 1), 8, 6, "a damaged PNG file: "},
        {"truncated", bytes(good.begin(), good.end() - 30), 8, 6, "the PNG file ends before its picture does"},
        {"header_alone", bytes(good.begin(), good.begin() + 20), 8, 6, "not a PNG file: it ends within its header"},
        {"bad_ihdr", bad_ihdr, 8, 6, "a damaged PNG file: "},
        {"zlib_error", bad_zlib, 8, 6, "a damaged PNG file: "},
        {"declared_large_without_pixels", no_pixels, 20000, 20000, "a damaged PNG file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        write_bytes("bad.png", c.file);
        // The size passed is the one the header was made with, so a mismatch of sizes can't be
        // what refuses the file.
        const failure f = convert({layout::png, "bad"}, {layout::cpi, "out"}, c.width, c.height, default_band_bytes);
        EXPECT_EQ(f.file, "bad.png");
        EXPECT_EQ(f.reason.substr(0, c.reason.size()), c.reason) << f.reason;
        EXPECT_FALSE(fs::exists("out.cpi"));
    }
}

TEST_F(in_scratch_directory, a_picture_without_pixels_is_no_png_file)
{
    // An empty file has the right length for 0 x 3 and for 3 x 0, so the input is sound and the
    // failure must name the output.
    write_bytes("in.rgb", {});
    for (const png_size size : {png_size{0, 3}, png_size{3, 0}}) {
        const failure f = convert({layout::rgb, "in"}, {layout::png, "out"}, size.width, size.height, default_band_bytes);
        EXPECT_EQ(f.file, "out.png");
        EXPECT_EQ(f.reason.substr(0, 46), "a PNG file holds at least one pixel each way; ");
        EXPECT_FALSE(fs::exists("out.png"));
    }
}

TEST_F(in_scratch_directory, every_compression_level_writes_the_same_pixels)
{
    // The levels may give different compressed bytes, so the decoded pixels are compared and not
    // the files.
    const bytes planar = smooth_picture(40, 30);
    write_bytes("in.rgb", planar);
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        ASSERT_FALSE(convert({layout::rgb, "in"}, {.kind = layout::png, .base_name = "out", .compression = level},
                             40, 30, default_band_bytes));
        std::string reason;
        EXPECT_EQ(planar_of_png(*read_bytes("out.png"), reason), planar) << reason;
    }
}

#endif

}  // namespace
}  // namespace rgbconv::test
