// Netpbm files through the conversion engine: every kind read into raw files of its own
// samples, raw samples of each format written as PGM, PPM and PAM, the 16-bit and alpha
// round trips byte for byte, other largest values scaled, grey and colour each way, and
// a file of one kind under another netpbm name. Expected bytes come from the formulas:
// samples big-endian, scaled as round(v * most / maxval), luma round(0.299 R + 0.587 G
// + 0.114 B).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

using values = std::vector<unsigned>;

// Samples as a file stores them: one byte each, or two in the byte order given.
bytes stored(const values& samples, std::size_t sample_bytes, bool big_endian = true)
{
    bytes out;
    for (const unsigned v : samples) {
        // The cast keeps the low eight bits, so samples stored in one byte must lie in 0 to 255 or
        // the expected bytes would silently wrap.
        if (sample_bytes == 1) {
            out.push_back(static_cast<unsigned char>(v));
            continue;
        }
        // The sample 0x1234 splits into 0x12 and 0x34.
        const auto high = static_cast<unsigned char>(v >> 8), low = static_cast<unsigned char>(v);
        // High byte first is the default, as netpbm files have it; the raw little-endian formats
        // pass false. Both lists are spelled with their type because a bare brace list cannot
        // stand in a conditional expression.
        out.insert(out.end(), big_endian ? std::initializer_list<unsigned char>{high, low}
                                         : std::initializer_list<unsigned char>{low, high});
    }
    return out;
}

// Nothing is put between the two parts, so the header must bring the white space that ends it, or
// the first pixel byte would be taken for part of the header.
bytes file_of(const std::string& header, const bytes& pixels)
{
    bytes file(header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// `count` samples of 0 to `most` in which neighbours differ.
values spread(std::size_t count, unsigned most)
{
    values v(count);
    // The step 7919 is odd, so modulo 256 or 65536 no value comes back until each has been used
    // once. For a largest value of 255 the samples begin 13, 252, 235, which makes swapped
    // channels or shifted pixels show up.
    for (std::size_t i = 0; i < count; ++i)
        v[i] = static_cast<unsigned>((i * 7919 + 13) % (most + 1));
    return v;
}

// The samples of some channels of pixels of `channels` samples each.
values channels_of(const values& pixels, std::size_t channels, std::initializer_list<std::size_t> kept)
{
    values out;
    // Goes pixel by pixel, so the number of samples must be a multiple of `channels`; a partial
    // last pixel would be read past its end. Keeping {0, 1, 2} of four drops the alpha, and
    // keeping {0, 0, 0} of one repeats a grey sample as red, green and blue.
    for (std::size_t i = 0; i < pixels.size(); i += channels)
        for (const std::size_t k : kept)
            out.push_back(pixels[i + k]);
    return out;
}

// The luma of pixels of `channels` samples, red, green and blue first.
values luma_of(const values& pixels, std::size_t channels)
{
    values out;
    // Whole-number arithmetic, where adding 500 before the division rounds to the nearest. The
    // pixel 13, 252, 235 gives 3887 + 147924 + 26790 = 178601, and so 179. Sixteen-bit samples
    // reach about 65.5 million, which a 32-bit unsigned holds. A fourth sample, alpha, is stepped
    // over.
    for (std::size_t i = 0; i < pixels.size(); i += channels)
        out.push_back((299 * pixels[i] + 587 * pixels[i + 1] + 114 * pixels[i + 2] + 500) / 1000);
    return out;
}

// Serves as input and as expected output, so the order and spelling of the lines must stay those
// of the program's own writer. It always includes a tuple type; the case that relies on the depth
// alone spells out its header by hand.
std::string pam_header(int width, int height, int depth, unsigned maxval, const char* tuple_type)
{
    return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
           std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + tuple_type + "\nENDHDR\n";
}

std::string pnm_header(char kind, int width, int height, unsigned maxval)
{
    // Starts from a std::string because adding a char to a literal would move a pointer instead of
    // joining text. `kind` is the digit itself, '5' or '6', not a number.
    return std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           std::to_string(maxval) + "\n";
}

// A raw pixel-interleaved image, found on disk as the name with .cpi after it. The format has to
// be a name that find_sample_format knows, since its result is dereferenced at once.
named_image raw(const char* name, const char* format)
{
    return {.kind = layout::cpi, .base_name = name, .format = *find_sample_format(format)};
}

// Shared by the tests and emptied at the start of each convert, so it tells of the latest
// conversion only and must be looked at before the next one.
std::vector<std::string> warnings;

// The failure returned tests as false when the conversion went well, which is why the tests put it
// in ASSERT_FALSE.
failure convert(const named_image& from, const named_image& to, int width, int height,
                std::size_t band_bytes = default_band_bytes)
{
    warnings.clear();
    return convert_image(from, to, make_geometry(width, height).value(), warnings, band_bytes);
}

// Bands of one sample and of a few (segments of a row), of some rows, of the picture.
const std::size_t band_sizes[] = {1, 7, 64, default_band_bytes};

using netpbm_files = in_scratch_directory;

TEST_F(netpbm_files, of_each_kind_read_into_raw_files_of_their_own_samples)
{
    constexpr int width = 7, height = 5;
    constexpr std::size_t pixels = width * height;
    const struct {
        std::string header;
        std::size_t channels, sample_bytes;
        const char* format;  // raw, of the same samples in the same order
        // The byte order of the raw output only. The netpbm input is stored high byte first in
        // each case, so the little-endian rows show that the bytes get swapped.
        bool big_endian;
    } cases[] = {
        {pam_header(width, height, 4, 65535, "RGB_ALPHA"), 4, 2, "rgba64be", true},
        {pam_header(width, height, 4, 65535, "RGB_ALPHA"), 4, 2, "rgba64le", false},
        {pam_header(width, height, 3, 65535, "RGB"), 3, 2, "rgb48le", false},
        {pam_header(width, height, 1, 65535, "GRAYSCALE"), 1, 2, "gray16be", true},
        {pam_header(width, height, 4, 255, "RGB_ALPHA"), 4, 1, "rgba", true},
        {pam_header(width, height, 3, 255, "RGB"), 3, 1, "rgb24", true},
        {pam_header(width, height, 1, 255, "GRAYSCALE"), 1, 1, "gray", true},
        {"P7\nWIDTH 7\nHEIGHT 5\nDEPTH 4\nMAXVAL 65535\nENDHDR\n", 4, 2, "rgba64be", true},  // RGB_ALPHA by its depth
        {pnm_header('6', width, height, 65535), 3, 2, "rgb48be", true},
        {pnm_header('5', width, height, 65535), 1, 2, "gray16le", false},
        {pnm_header('5', width, height, 255), 1, 1, "gray", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header + c.format);
        const values samples = spread(pixels * c.channels, c.sample_bytes == 2 ? 65535 : 255);
        // The name stays in.pam even for the P5 and P6 rows, so these also rely on the magic
        // number, not the name, deciding how the file is read.
        write_bytes("in.pam", file_of(c.header, stored(samples, c.sample_bytes)));
        // The picture is the same for each band size, and so must the output be, including for
        // bands smaller than one pixel: an RGBA pixel of 16 bits takes 8 bytes, more than the
        // first two sizes.
        for (const std::size_t band_bytes : band_sizes) {
            ASSERT_FALSE(convert({layout::pam, "in"}, raw("out", c.format), width, height, band_bytes));
            EXPECT_EQ(read_bytes("out.cpi"), stored(samples, c.sample_bytes, c.big_endian)) << band_bytes;
        }
    }
}

TEST_F(netpbm_files, written_from_raw_samples_as_each_layout_holds_them)
{
    constexpr int width = 61, height = 3;  // a row of 61 pixels: bands of one row's segments too
    constexpr std::size_t pixels = width * height;
    // One source for each sample layout, from which both the raw input and the expected file are
    // built, so the two cannot drift apart.
    const values rgba16 = spread(4 * pixels, 65535), rgb8 = spread(3 * pixels, 255), grey16 = spread(pixels, 65535);
    const values rgba8 = spread(4 * pixels, 255), grey8 = spread(pixels, 255);
    const struct {
        const char* format;
        bytes raw;
        layout to;
        // The complete file, header included. Where the kind cannot hold what comes in, the
        // samples pass through channels_of or luma_of first.
        bytes written;
    } cases[] = {
        {"rgba64le", stored(rgba16, 2, false), layout::pam,
         file_of(pam_header(width, height, 4, 65535, "RGB_ALPHA"), stored(rgba16, 2))},
        {"rgba64le", stored(rgba16, 2, false), layout::ppm,  // alpha dropped
         file_of(pnm_header('6', width, height, 65535), stored(channels_of(rgba16, 4, {0, 1, 2}), 2))},
        {"rgba64be", stored(rgba16, 2), layout::pgm,
         file_of(pnm_header('5', width, height, 65535), stored(luma_of(rgba16, 4), 2))},
        {"rgba", stored(rgba8, 1), layout::pam, file_of(pam_header(width, height, 4, 255, "RGB_ALPHA"), stored(rgba8, 1))},
        {"rgb24", stored(rgb8, 1), layout::pgm, file_of(pnm_header('5', width, height, 255), stored(luma_of(rgb8, 3), 1))},
        {"rgb24", stored(rgb8, 1), layout::pam, file_of(pam_header(width, height, 3, 255, "RGB"), stored(rgb8, 1))},
        {"gray16be", stored(grey16, 2), layout::ppm,  // grey as r = g = b
         file_of(pnm_header('6', width, height, 65535), stored(channels_of(grey16, 1, {0, 0, 0}), 2))},
        {"gray16le", stored(grey16, 2, false), layout::pam,
         file_of(pam_header(width, height, 1, 65535, "GRAYSCALE"), stored(grey16, 2))},
        {"gray16le", stored(grey16, 2, false), layout::pgm, file_of(pnm_header('5', width, height, 65535), stored(grey16, 2))},
        {"gray", stored(grey8, 1), layout::pam, file_of(pam_header(width, height, 1, 255, "GRAYSCALE"), stored(grey8, 1))},
        {"gray", stored(grey8, 1), layout::ppm,
         file_of(pnm_header('6', width, height, 255), stored(channels_of(grey8, 1, {0, 0, 0}), 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " to " + file_names(c.to, "out").front());
        write_bytes("in.cpi", c.raw);
        for (const std::size_t band_bytes : band_sizes) {
            // The output names no sample format, so its depth has to follow from the input:
            // rgba64le makes a file of 65535, rgb24 one of 255.
            ASSERT_FALSE(convert(raw("in", c.format), {c.to, "out"}, width, height, band_bytes));
            EXPECT_EQ(read_bytes(file_names(c.to, "out").front()), c.written) << band_bytes;
        }
    }
}

TEST_F(netpbm_files, of_16_bits_and_alpha_go_round_byte_for_byte)
{
    constexpr int width = 7, height = 5;
    constexpr std::size_t pixels = width * height;
    // The kind in the middle must hold the samples without loss, or the way back could not restore
    // them. So colour may pass through PPM and grey through PGM, while the rows with alpha stay in
    // PAM throughout.
    const struct {
        std::string header;
        std::size_t channels, sample_bytes;
        layout from, through;  // the file is named for `from`, converted to `through`, and back
    } cases[] = {
        {pam_header(width, height, 4, 65535, "RGB_ALPHA"), 4, 2, layout::pam, layout::pam},
        {pam_header(width, height, 2, 65535, "GRAYSCALE_ALPHA"), 2, 2, layout::pam, layout::pam},
        {pam_header(width, height, 2, 255, "GRAYSCALE_ALPHA"), 2, 1, layout::pam, layout::pam},
        {pam_header(width, height, 3, 65535, "RGB"), 3, 2, layout::pam, layout::ppm},
        {pam_header(width, height, 1, 65535, "GRAYSCALE"), 1, 2, layout::pam, layout::pgm},
        {pam_header(width, height, 1, 255, "GRAYSCALE"), 1, 1, layout::pam, layout::pgm},
        {pnm_header('6', width, height, 65535), 3, 2, layout::ppm, layout::pam},
        {pnm_header('5', width, height, 65535), 1, 2, layout::pgm, layout::pam},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The largest values are 255 and 65535, the full range of their samples, so no scaling
        // alters a sample on the way.
        const bytes original = file_of(c.header, stored(spread(pixels * c.channels, c.sample_bytes == 2 ? 65535 : 255),
                                                        c.sample_bytes));
        write_bytes(file_names(c.from, "in").front(), original);
        ASSERT_FALSE(convert({c.from, "in"}, {c.through, "middle"}, width, height, 64));
        ASSERT_FALSE(convert({c.through, "middle"}, {c.from, "back"}, width, height, 64));
        // The header is compared as well, so it must come back in the very spelling that the
        // helpers gave it.
        EXPECT_EQ(read_bytes(file_names(c.from, "back").front()), original);
    }
}

// round(v * most / maxval), a sample past the largest value as the largest.
unsigned scaled(unsigned v, unsigned maxval, unsigned most)
{
    // std::lround takes a half away from zero, which is up for these values. With a largest value
    // of 15 and 255 to reach, 7 becomes 119, and 16 is cut to 255 where the formula would give
    // 272.
    return v >= maxval ? most : static_cast<unsigned>(std::lround(static_cast<double>(v) * most / maxval));
}

TEST_F(netpbm_files, of_other_largest_values_scale_to_the_full_range_of_the_samples_they_become)
{
    // 100 * 65535 / 1000 is 6553.5, a half: up.
    const values of_1000 = {0, 1, 100, 499, 500, 999, 1000, 1001, 65535};
    const int width = static_cast<int>(of_1000.size());
    // A largest value of 1000 needs two bytes a sample, so the file can also hold 1001 and 65535,
    // both past the largest.
    write_bytes("in.pgm", file_of(pnm_header('5', width, 1, 1000), stored(of_1000, 2)));
    values wide, narrow;
    for (const unsigned v : of_1000) {
        wide.push_back(scaled(v, 1000, 65535));
        // To 16 bits, and from there to 8 as every 16-bit sample: round(w / 257).
        narrow.push_back(static_cast<unsigned>(std::lround(scaled(v, 1000, 65535) / 257.0)));
    }
    ASSERT_FALSE(convert({layout::pgm, "in"}, raw("wide", "gray16be"), width, 1));
    EXPECT_EQ(read_bytes("wide.cpi"), stored(wide, 2));
    // The 8-bit result is rounded twice: 500 of 1000 is 32767.5, so 32768 at 16 bits, and 32768 /
    // 257 is about 127.502, so 128.
    ASSERT_FALSE(convert({layout::pgm, "in"}, raw("narrow", "gray"), width, 1));
    EXPECT_EQ(read_bytes("narrow.cpi"), stored(narrow, 1));

    // 8-bit samples of 0 to 15 widen to 0 to 255; one of 16 is past the largest.
    const values of_15 = {0, 1, 7, 8, 14, 15, 16, 200, 255};
    // Nine samples make one row of three RGB pixels. Going from 15 to 255 multiplies by exactly
    // 17, so no rounding is involved here, only the cut at the top.
    write_bytes("in.ppm", file_of(pnm_header('6', 3, 1, 15), stored(of_15, 1)));
    values widened;
    for (const unsigned v : of_15)
        widened.push_back(scaled(v, 15, 255));
    ASSERT_FALSE(convert({layout::ppm, "in"}, raw("fifteen", "rgb24"), 3, 1));
    EXPECT_EQ(read_bytes("fifteen.cpi"), stored(widened, 1));

    // Grey and alpha of 0 to 300, into a PAM file of 65535.
    const values of_300 = {0, 300, 1, 299, 150, 151, 301, 2};
    // Four pixels of two samples. Alpha is scaled by the same rule as grey: the pixel 1, 299
    // becomes 218, 65317.
    write_bytes("in.pam", file_of(pam_header(4, 1, 2, 300, "GRAYSCALE_ALPHA"), stored(of_300, 2)));
    values of_65535;
    for (const unsigned v : of_300)
        of_65535.push_back(scaled(v, 300, 65535));
    // From PAM to PAM is not a copy when the largest value is not a full one: the header written
    // says 65535, not 300, and the samples are scaled to match.
    ASSERT_FALSE(convert({layout::pam, "in"}, {layout::pam, "out"}, 4, 1));
    EXPECT_EQ(read_bytes("out.pam"), file_of(pam_header(4, 1, 2, 65535, "GRAYSCALE_ALPHA"), stored(of_65535, 2)));

    // Black and white: 0 and 1.
    write_bytes("bits.pgm", file_of(pnm_header('5', 4, 1, 1), {0, 1, 1, 0}));
    // Each sample takes a whole byte even though the largest value is 1, and that 1 must come out
    // as 255, not as a nearly black 1.
    ASSERT_FALSE(convert({layout::pgm, "bits"}, raw("bits", "gray"), 4, 1));
    // The parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(read_bytes("bits.cpi"), (bytes{0, 255, 255, 0}));
}

TEST_F(netpbm_files, of_any_kind_read_under_any_netpbm_name_as_what_they_hold)
{
    constexpr int width = 7, height = 5;
    const values grey = spread(width * height, 255), rgb = spread(3 * width * height, 255);
    const values rgba = spread(4 * width * height, 255);
    const struct {
        // The extension disagrees with the magic number in the file on purpose.
        const char* name;
        bytes file;
        bytes cpi;  // rgb24
    } cases[] = {
        {"grey.ppm", file_of(pnm_header('5', width, height, 255), stored(grey, 1)), stored(channels_of(grey, 1, {0, 0, 0}), 1)},
        {"colour.pgm", file_of(pnm_header('6', width, height, 255), stored(rgb, 1)), stored(rgb, 1)},
        {"alpha.ppm", file_of(pam_header(width, height, 4, 255, "RGB_ALPHA"), stored(rgba, 1)),
         stored(channels_of(rgba, 4, {0, 1, 2}), 1)},
        {"colour.pam", file_of(pnm_header('6', width, height, 255), stored(rgb, 1)), stored(rgb, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(c.name, c.file);
        // The layout comes from the name alone, so it is the wrong kind for what was just written.
        // The conversion must still go by the header: alpha.ppm holds a P7 file, whose fourth
        // sample is dropped for rgb24.
        const std::optional<named_image> named = image_named_by(c.name);
        ASSERT_TRUE(named);
        ASSERT_FALSE(convert(*named, raw("out", "rgb24"), width, height));
        EXPECT_EQ(read_bytes("out.cpi"), c.cpi);
    }
}

TEST_F(netpbm_files, with_a_bad_header_are_refused_and_short_pixels_warned_of)
{
    // Five zero bytes are the one pixel that a depth of 5 calls for, so the file is complete and
    // the depth is what gets it refused.
    write_bytes("deep.pam", file_of("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n", bytes(5)));
    const failure deep = convert({layout::pam, "deep"}, raw("out", "rgb24"), 1, 1);
    EXPECT_EQ(deep.where, stage::reading);
    EXPECT_EQ(deep.file, "deep.pam");
    EXPECT_EQ(deep.reason,
              "a depth of 5 samples a pixel; rgbconv reads PAM files of 1 to 4: GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA");

    // 16-bit RGBA: 8 bytes a pixel, of which the last pixel lacks one.
    const std::string header = pam_header(2, 1, 4, 65535, "RGB_ALPHA");
    const values samples = {1, 2, 3, 4, 0x1234, 0x5678, 0x9abc, 0xdef0};
    bytes short_file = file_of(header, stored(samples, 2));
    // Takes away the low byte of the last sample, 0xdef0, which leaves 15 of the 16 pixel bytes.
    short_file.pop_back();
    write_bytes("short.pam", short_file);
    // Pixels that are missing from a regular file do not fail the conversion; they lead to a
    // warning, checked below.
    ASSERT_FALSE(convert({layout::pam, "short"}, raw("short", "rgba64be"), 2, 1));
    bytes expected = stored(samples, 2);
    // The byte that was cut off reads as zero, so the last alpha arrives as 0xde00 while the
    // samples before it are untouched.
    expected.back() = 0;
    EXPECT_EQ(read_bytes("short.cpi"), expected);
    // Comparing the whole list also demands that there be exactly one warning. The size needed is
    // the header plus 16 bytes, for two pixels of 8.
    EXPECT_EQ(warnings, std::vector<std::string>{"short.pam has " + std::to_string(short_file.size()) +
                                                 " bytes; its header and 2 x 1 pixels need " +
                                                 std::to_string(header.size() + 16) + "; the missing bytes read as zero"});
}

}  // namespace
}  // namespace rgbconv::test
