// Raw inputs with a header, padded rows and several pictures (--offset, --stride,
// --frame): each raw layout read through each model against the places its definition
// gives, at band sizes of a row and of a segment; the lengths that fit and the reasons
// of those that do not; the options' usage errors.

#include <sstream>
#include <string>
#include <vector>

#include "command_line/command_line.hpp"
#include "formats/engine/conversion.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// The layouts that hold no size and so take an offset, a stride and a frame. BMP is not among
// them: its header places its pixels, and the options are refused beside it (see the raw_options
// cases).
const layout raw_layouts[] = {layout::rgb, layout::planes, layout::cpi, layout::cli};
// Outputs of whole planes (copied plane by plane from .rgb and the plane files), of
// interleaved bands, and of a header.
const layout outputs[] = {layout::rgb, layout::planes, layout::cpi, layout::bmp};

// Turns the description from which the tests lay out a file into the model the converter reads it
// by. The number of pictures is not passed on: the converter has to work with the file's length
// and the frame alone. A stride of 0 means that none is given.
raw_file_model model_of(const raw_model& m)
{
    raw_file_model model;
    model.offset = m.offset;
    if (m.stride != 0)
        model.stride = m.stride;
    // Frame 0 of several pictures has to be set too. A model without a frame stands for a file of
    // one picture, and the length of several would then be refused.
    if (m.pictures > 1 || m.frame > 0)
        model.frame = m.frame;
    return model;
}

class each_raw_layout : public in_scratch_directory, public ::testing::WithParamInterface<layout> {};

// Writes one picture under each model, converts it to each output at each band size and compares
// the files with those of the plain picture. The expected files are made without the model, so a
// byte of the header, of the padding or of another picture has no place in them.
TEST_P(each_raw_layout, is_read_where_the_offset_stride_and_frame_place_each_sample)
{
    const layout kind = GetParam();
    constexpr int width = 7, height = 5;
    const std::uint64_t line = line_bytes_of(kind, width);
    // Each fact alone, then all together. At 7 pixels a .cpi row is 21 bytes, so the strides are
    // 22, 64 (rounded up to a multiple of 64) and 26; a row of a .rgb plane is 7 bytes, which
    // gives 8, 64 and 12. The frames are the first and the last of three, and the last of two.
    const raw_model models[] = {
        {.offset = 512},
        {.stride = line + 1},
        {.stride = (line + 63) / 64 * 64},
        {.pictures = 3, .frame = 0},
        {.pictures = 3, .frame = 2},
        {.offset = 13, .stride = line + 5, .pictures = 2, .frame = 1},
    };
    // Bands of one sample (segments of a row), of one row, of a row and a little
    // more, of several rows, and the whole picture.
    const std::size_t band_sizes[] = {1, 4, 3 * width, 3 * width + 2, 64, default_band_bytes};
    const bytes planar = test_picture(width, height);
    for (const raw_model& m : models) {
        // The input is written once for each model and only read after that; the outputs are
        // written anew for each band size.
        write_layout(kind, "in", raw_layout_files(kind, planar, width, height, m));
        for (const layout to : outputs) {
            const std::vector<bytes> expected = layout_files(to, planar, width, height);
            for (const std::size_t band_bytes : band_sizes) {
                SCOPED_TRACE("offset " + std::to_string(m.offset) + ", stride " + std::to_string(m.stride) + ", frame " +
                             std::to_string(m.frame) + " of " + std::to_string(m.pictures) + ", to " + layout_title(to) +
                             ", band of " + std::to_string(band_bytes));
                std::vector<std::string> warnings;
                named_image from{kind, "in"};
                from.raw = model_of(m);
                // With wrong_length::refused, a length that the model does not account for is a
                // failure, so this also checks that offset, stride and frame add up to the file's
                // length.
                ASSERT_FALSE(convert_image(from, {to, "out"}, make_geometry(width, height).value(), warnings, band_bytes,
                                           wrong_length::refused));
                // The message after << is evaluated only when the check fails, so front() is never
                // called on an empty list.
                EXPECT_TRUE(warnings.empty()) << warnings.front();
                const std::vector<std::optional<bytes>> written = read_layout(to, "out");
                // A layout may be several files, as the plane files are, and each is compared by
                // itself. An entry without a value is unequal to any bytes, so a file that could
                // not be read fails here.
                for (std::size_t i = 0; i < expected.size(); ++i)
                    EXPECT_EQ(written[i], expected[i]) << file_names(to, "out")[i];
            }
        }
    }
}

// The same placing through read_image, which hands the samples to a callback instead of writing a
// file. The model has a header, padded rows and a second picture at once, and the second picture
// is the one read.
TEST_P(each_raw_layout, is_read_for_a_picture_through_the_model_too)
{
    const layout kind = GetParam();
    constexpr int width = 6, height = 4;
    const raw_model m{.offset = 9, .stride = line_bytes_of(kind, width) + 3, .pictures = 2, .frame = 1};
    const bytes planar = test_picture(width, height);
    write_layout(kind, "in", raw_layout_files(kind, planar, width, height, m));
    named_image from{kind, "in"};
    from.raw = model_of(m);
    bytes read(planar.size());
    std::vector<std::string> warnings;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    ASSERT_FALSE(read_image(
        from, make_geometry(width, height).value(), warnings,
        [&](const band& b, const planar_band& samples) {
            // Puts each sample at its place in the planar picture: plane, then row, then column. A
            // plane is 6 x 4 = 24 samples, so sample 3 of a band that starts at row 2, column 0
            // lands at 24 + 12 + 3 = 39 in the second plane. In a band of several rows i runs on
            // past the end of a row, which works because the rows of a band follow each other
            // without padding.
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t i = 0; i < b.pixels(); ++i)
                    read[k * w * h + static_cast<std::size_t>(b.row) * w + static_cast<std::size_t>(b.column) + i] =
                        samples.plane[k][i];
        },
        2 * 3 * w, wrong_length::refused));
    EXPECT_EQ(read, planar);
}

// Without a frame the file must be exactly the offset and one picture: after 10 bytes a .cpi file
// of 46 bytes fits, while 45 and 47 do not. With a frame, what follows the offset must be whole
// pictures, and enough of them to hold the one asked for.
TEST_P(each_raw_layout, holds_the_offset_and_whole_pictures_or_is_refused)
{
    const layout kind = GetParam();
    constexpr int width = 4, height = 3;
    const std::uint64_t picture = 3 * width * height;  // each raw layout's files hold P or 3P bytes a picture
    // The length is checked file by file, and a plane file holds only a third of the picture: 12
    // bytes here, against 36 for the other layouts.
    const std::uint64_t file_picture = kind == layout::planes ? picture / 3 : picture;
    // The pictures given in a model only make model_of set the frame. The file's true length is
    // file_bytes, which is why frame 1 fits files of two, three and five pictures alike.
    const struct {
        raw_model model;
        std::uint64_t file_bytes;
        bool fits;
    } cases[] = {
        {{.offset = 10}, 10 + file_picture, true},
        {{.offset = 10}, 9 + file_picture, false},
        {{.offset = 10}, 11 + file_picture, false},
        {{.pictures = 3, .frame = 1}, 3 * file_picture, true},
        {{.pictures = 3, .frame = 1}, 2 * file_picture, true},
        {{.pictures = 3, .frame = 1}, 5 * file_picture, true},
        {{.pictures = 3, .frame = 1}, 3 * file_picture + 1, false},  // not whole pictures
        {{.pictures = 3, .frame = 2}, 2 * file_picture, false},      // no picture 2
        {{.offset = 4, .pictures = 2, .frame = 0}, 4 + 2 * file_picture, true},
        {{.offset = 4, .pictures = 2, .frame = 0}, 2 * file_picture, false},
    };
    const bytes planar = test_picture(width, height);
    for (const auto& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.model.offset) + ", frame " + std::to_string(c.model.frame) + ", " +
                     std::to_string(c.file_bytes) + " bytes");
        // Five pictures are as many as the longest case needs, so the resize below only cuts and
        // never fills up with bytes that belong to no picture.
        std::vector<bytes> files = raw_layout_files(kind, planar, width, height, {.offset = c.model.offset, .pictures = 5});
        for (bytes& file : files)
            file.resize(static_cast<std::size_t>(c.file_bytes));
        write_layout(kind, "in", files);
        named_image from{kind, "in"};
        from.raw = model_of(c.model);
        std::vector<std::string> warnings;
        const failure f = convert_image(from, {layout::cpi, "out"}, make_geometry(width, height).value(), warnings,
                                        default_band_bytes, wrong_length::refused);
        // A failure converts to true when something went wrong, so !f means that the file was
        // converted.
        EXPECT_EQ(!f, c.fits) << f.reason;
        // The reason starts with the length found, such as "45 bytes, but 4x3 needs ". For the
        // plane files that is the length of one file, not of the three together.
        if (!c.fits) {
            EXPECT_TRUE(f.reason.starts_with(std::to_string(c.file_bytes) + " bytes, but 4x3 needs ")) << f.reason;
        }
    }
}

// The title becomes part of the test's name, so it must differ for each layout and hold only what
// GoogleTest takes in a name: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(layouts, each_raw_layout, ::testing::ValuesIn(raw_layouts),
                         [](const auto& info) { return std::string(layout_title(info.param)); });

// One command line and what it must answer. status is 2 for a usage error, whose text ends with
// try_help, and 1 for a file that does not fit what was asked. err is the whole error output, or
// only its beginning where it ends with "sizes that fit: ".
struct command_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
};

// GoogleTest finds this by the argument's type and shows a case by its name; without it, a failure
// would print the struct's raw bytes.
void PrintTo(const command_case& c, std::ostream* os)
{
    *os << c.name;
}

class raw_options : public in_scratch_directory, public ::testing::WithParamInterface<command_case> {};

const std::string try_help = "Try 'rgbconv --help'.\n";

// A 1366 x 768 picture, 4098 bytes a row in .cpi, 1366 in .rgb.
constexpr std::uint64_t wide = 1366, high = 768;

// Makes the same set of files for every case, runs the command in-process and checks its status
// and its messages. Each case names the files it needs from the set, so changing a length here
// changes the numbers expected in the cases below.
TEST_P(raw_options, are_refused_or_name_what_would_fit)
{
    const command_case& c = GetParam();
    const std::uint64_t picture = 3 * wide * high;
    // A row of 4098 bytes rounds up to 4160, which makes 4160 * 768 = 3194880 bytes, 47616 more
    // than the picture's 3147264. The message must offer both readings, a stride of 4160 and a
    // header of 47616 bytes.
    write_bytes("padded.cpi", bytes(4160 * high));         // rows padded to 64 bytes
    // Here the padding is in the rows of each plane, 1366 rounded up to 1408, so the stride
    // offered is that of a plane's row and not of a row of whole pixels.
    write_bytes("padded.rgb", bytes(3 * 1408 * high));     // each plane's rows padded to 64 bytes
    write_bytes("header.cpi", bytes(512 + picture));      // a 512-byte header
    write_bytes("double.cli", bytes(2 * picture));        // two pictures
    write_bytes("triple.cpi", bytes(100 + 3 * picture));  // three after a header
    // One pixel less than the picture: too short for any header, stride or frame to explain, so
    // only other sizes are offered.
    write_bytes("short.cpi", bytes(picture - 3));
    write_bytes("photo.bmp", layout_files(layout::bmp, test_picture(2, 2), 2, 2)[0]);
    // Exactly 4x2 in .cpi, so the cases that use it are refused for their options and not for its
    // length. small.rgb, which one case names, is not written: a stride below a row is refused
    // from the size and the layout alone.
    write_bytes("small.cpi", bytes(3 * 4 * 2));
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line(c.args, out, err), c.status);
    // The sizes that fit are today's guess of the file (size_guess_test.cpp).
    if (c.err.ends_with("sizes that fit: ")) {
        EXPECT_TRUE(err.str().starts_with(c.err)) << err.str();
    } else {
        // Any other message is compared whole, so a suggestion too many, too few or out of order
        // fails the case.
        EXPECT_EQ(err.str(), c.err);
    }
    // Nothing goes to the standard output, not even with --show or --guess, and no out.bmp is left
    // behind.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(read_bytes("out.bmp"));
}

const std::string size = std::to_string(wide) + "x" + std::to_string(high);

// The numbers expected follow from the files made above. With --offset=500, header.cpi needs 500 +
// 3147264 = 3147764 bytes and has 12 more, so the offset offered is the whole 512, not the 12.
// Frame 2 needs three pictures, 9441792 bytes, of which double.cli holds two; those two make 6
// bytes a pixel, hence the rgb48le offered. The frame past 64 bits is 2^64, one more than the
// largest number that 64 bits hold.
INSTANTIATE_TEST_SUITE_P(
    cases, raw_options,
    ::testing::Values(
        command_case{"offset_not_a_number", {"--offset=x", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --offset 'x' is not a number of bytes, such as --offset 512\n" + try_help},
        command_case{"negative_offset", {"--offset=-1", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --offset '-1' is not a number of bytes, such as --offset 512\n" + try_help},
        command_case{"stride_not_a_number", {"--stride", "12b", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --stride '12b' is not a number of bytes, such as --stride 5504\n" + try_help},
        command_case{"frame_not_a_number", {"--frame=+1", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --frame '+1' is not a picture's number from 0, such as --frame 1\n" + try_help},
        command_case{"frame_past_64_bits", {"--frame=18446744073709551616", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --frame '18446744073709551616' is not a picture's number from 0, such as --frame 1\n" +
                         try_help},
        command_case{"offset_without_a_value", {"-s", "4x2", "small.cpi", "out.bmp", "--offset"}, 2,
                     "rgbconv: option '--offset' needs a number of bytes, such as --offset 512\n" + try_help},
        command_case{"stride_given_twice", {"--stride=12", "--stride=12", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: option '--stride' is given twice\n" + try_help},
        command_case{"stride_below_a_row", {"--stride=11", "-s", "4x2", "small.cpi", "out.bmp"}, 2,
                     "rgbconv: --stride 11 is less than a row: a row of small.cpi at 4x2 is 12 bytes\n" + try_help},
        command_case{"stride_below_a_planar_row", {"--stride=3", "-s", "4x2", "small.rgb", "out.bmp"}, 2,
                     "rgbconv: --stride 3 is less than a row: a row of small.rgb at 4x2 is 4 bytes\n" + try_help},
        command_case{"offset_of_a_bmp", {"--offset=54", "photo.bmp", "out.cpi"}, 2,
                     "rgbconv: --offset describes a raw input; photo.bmp is BMP, whose header places its pixels\n" +
                         try_help},
        command_case{"frame_of_a_bmp_shown", {"--show", "--frame=1", "photo.bmp"}, 2,
                     "rgbconv: --frame describes a raw input; photo.bmp is BMP, whose header places its pixels\n" +
                         try_help},
        command_case{"stride_of_a_bmp_in_many", {"-t", "cpi", "--stride=8", "small.cpi", "photo.bmp"}, 2,
                     "rgbconv: --stride describes a raw input; photo.bmp is BMP, whose header places its pixels\n" +
                         try_help},
        command_case{"stride_below_a_row_in_many", {"-t", "bmp", "-s", "4x2", "--stride=8", "small.cpi"}, 2,
                     "rgbconv: --stride 8 is less than a row: a row of small.cpi at 4x2 is 12 bytes\n" + try_help},
        // Beside -s auto and --guess they are facts the guess takes: refused where no size fits them.
        command_case{"offset_past_the_file_with_guess", {"--guess", "--offset=99999999", "header.cpi"}, 1,
                     "rgbconv: header.cpi: --offset 99999999 leaves no pixels: the file holds 3147776 bytes\n"},
        command_case{"frame_not_shown_with_size_auto", {"-s", "auto", "--frame=1", "double.cli", "out.bmp"}, 1,
                     "rgbconv: double.cli: --frame 1: the bytes show one picture, not several back to back\n"},
        command_case{"stride_below_a_pixel_with_guess", {"--guess", "-f", "rgba", "--stride=2", "header.cpi"}, 1,
                     "rgbconv: header.cpi: --stride 2 is shorter than a pixel of rgba, 4 bytes\n"},
        command_case{"format_of_a_flat_file_with_size_auto", {"-s", "auto", "-f", "rgba", "header.cpi", "out.bmp"}, 1,
                     "rgbconv: header.cpi: its bytes cannot tell the size; sizes that fit: "},
        command_case{"without_a_size", {"--offset=512", "header.cpi", "out.bmp"}, 2,
                     "rgbconv: header.cpi: a raw file holds no size; give it with -s WIDTHxHEIGHT\n" + try_help},
        // The lengths of wrong sizes: what would fit, best first.
        command_case{"padded_rows", {"-s", size, "padded.cpi", "out.bmp"}, 1,
                     "rgbconv: padded.cpi: 3194880 bytes, but " + size +
                         " needs 3147264; rows of 4160 bytes: --stride 4160?; 47616 bytes more: a header? --offset "
                         "47616; sizes that fit: "},
        command_case{"padded_planar_rows", {"-s", size, "padded.rgb", "out.bmp"}, 1,
                     "rgbconv: padded.rgb: 3244032 bytes, but " + size +
                         " needs 3147264; rows of 1408 bytes: --stride 1408?; 96768 bytes more: a header? --offset "
                         "96768; sizes that fit: "},
        command_case{"a_header", {"-s", size, "header.cpi", "out.bmp"}, 1,
                     "rgbconv: header.cpi: 3147776 bytes, but " + size +
                         " needs 3147264; 512 bytes more: a header? --offset 512; no size fits: the length is not a "
                         "multiple of 3\n"},
        command_case{"a_header_given_and_more", {"-s", size, "--offset=500", "header.cpi", "out.bmp"}, 1,
                     "rgbconv: header.cpi: 3147776 bytes, but " + size +
                         " needs 3147764; 12 bytes more: a header? --offset 512\n"},
        command_case{"two_pictures", {"-s", size, "double.cli", "out.bmp"}, 1,
                     "rgbconv: double.cli: 6294528 bytes, but " + size +
                         " needs 3147264; 6 bytes a pixel: -f rgb48le?; 2 pictures of " + size +
                         ": --frame 0 or 1?\n"},
        command_case{"three_pictures_after_a_header", {"-s", size, "--offset=100", "triple.cpi", "out.bmp"}, 1,
                     "rgbconv: triple.cpi: 9441892 bytes, but " + size + " needs 3147364; 3 pictures of " + size +
                         ": --frame 0 to 2?\n"},
        command_case{"a_frame_not_there", {"-s", size, "--frame=2", "double.cli", "out.bmp"}, 1,
                     "rgbconv: double.cli: 6294528 bytes, but " + size + " needs 9441792; 6 bytes a pixel: -f rgb48le?\n"},
        command_case{"short", {"-s", size, "short.cpi", "out.bmp"}, 1,
                     "rgbconv: short.cpi: 3147261 bytes, but " + size + " needs 3147264; sizes that fit: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rgbconv::test
