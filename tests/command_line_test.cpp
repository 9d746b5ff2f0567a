// The command line: every pair of layouts in one call, the size from -s or from a BMP
// header, and each usage error and failure with its exit status and its line on
// standard error. Built twice: in-process, and against the built program
// (RGBCONV_END_TO_END), with the same tables.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bmp_builder.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

#ifdef RGBCONV_END_TO_END
#include "child_process.hpp"
#else
#include "command_line/command_line.hpp"
#include "command_line/options.hpp"
#endif

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

// The outcome of one command line in the form that both builds share, so each check reads the same
// whether the program ran in this process or as a child. A status of -1 is none of the 0, 1 and 2
// that the tests expect; it is also what a child that did not exit normally reports.
struct run_result {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs one command line, args being what follows the program's name. In-process, the two streams
// stand in for standard output and standard error; as a child, the program starts in
// child_options' default directory ".", so relative names mean the same files to it as to the
// test.
run_result run(const std::vector<std::string>& args)
{
#ifdef RGBCONV_END_TO_END
    child_options options;
    options.arguments = args;
    const child_result result = run_program(RGBCONV_BINARY, "", options);
    // A timeout is a failure of its own here, but not a fatal one: the text printed so far is
    // still returned, and the caller's checks can show it.
    EXPECT_FALSE(result.timed_out);
    return {result.out, result.err, result.exit_status};
#else
    // Two separate streams, so that a test can tell a message on standard error from one that
    // strayed into standard output.
    std::ostringstream out, err;
    const int status = run_command_line(args, out, err);
    return {out.str(), err.str(), status};
#endif
}

// Closes the expected text of the usage errors, the rows with status 2. Rows with status 1, where
// the conversion or guess was tried, end without it.
const std::string try_help = "Try 'rgbconv --help'.\n";

// The last of a layout's file names stands for all of them on the command line: for
// the plane files, the .b one.
std::string file_argument(layout kind, const std::string& base_name)
{
    // Where a layout has a single file, the last name is that file's. Only for the plane files
    // does taking the last rather than the first make a difference.
    return file_names(kind, base_name).back();
}

// ---- every pair of layouts, against the formulas

struct size {
    int width;
    int height;
};

using pair_case = std::tuple<layout, layout, size>;

// GoogleTest builds the fixture anew for each parameter. The fixed base names "in" and "out" count
// on that: files left by another pair would otherwise be taken for this pair's.
class pairs : public in_scratch_directory, public ::testing::WithParamInterface<pair_case> {};

// One planar picture is the source of both sides: layout_files lays it out as the input and,
// separately, as the expected output. The converter is thus compared with the formulas and not
// with its own earlier results, and a mistake made alike in reading and writing a layout still
// shows.
TEST_P(pairs, convert_in_one_call_as_the_formulas_say)
{
    const auto [from, to, picture_size] = GetParam();
    const auto [width, height] = picture_size;
    const bytes picture = test_picture(width, height);
    write_layout(from, "in", layout_files(from, picture, width, height));

    // A raw input needs the size; a BMP input has it in its header.
    std::vector<std::string> args;
    // Each layout but BMP is given the size, one with a header of its own included, where the size
    // then has to agree with that header. A 7 x 5 picture gives "-s", "7x5".
    if (from != layout::bmp)
        args = {"-s", std::to_string(width) + "x" + std::to_string(height)};
    // The operands go in the order the program takes them, input first. The input is named by the
    // last of its layout's files and the output by the first, so a plane set is named by a
    // different file in each role.
    args.push_back(file_argument(from, "in"));
    args.push_back(file_names(to, "out").front());
    const run_result result = run(args);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::vector<bytes> expected = layout_files(to, picture, width, height);
    // A file that was not written comes back as an empty optional, which differs from any expected
    // bytes. The comparison below then fails with the file's name instead of reading something
    // that is not there.
    const std::vector<std::optional<bytes>> written = read_layout(to, "out");
    // Fatal, because the loop below indexes both vectors with one counter.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << file_names(to, "out")[i];
}

// Three sizes for each ordered pair of layouts, a layout to itself included. 7 x 5 and 61 x 37
// have unequal sides, so swapped dimensions show, and their 24-bit BMP rows need padding to a
// multiple of 4: 21 bytes become 24, and 183 become 184. In 1 x 1 a row is 3 bytes of pixel and 1
// of padding.
std::vector<pair_case> pair_cases()
{
    std::vector<pair_case> cases;
    for (const layout from : all_layouts)
        for (const layout to : all_layouts)
            for (const size s : {size{7, 5}, size{61, 37}, size{1, 1}})
                cases.emplace_back(from, to, s);
    return cases;
}

// Builds the part of the test's name that tells the cases apart, ending in the size, such as _7x5.
// GoogleTest wants these names unique and made of letters, digits and underscores, so a new
// layout's title has to keep to that.
std::string pair_title(const ::testing::TestParamInfo<pair_case>& info)
{
    const auto& [from, to, s] = info.param;
    return std::string(layout_title(from)) + "_to_" + layout_title(to) + "_" + std::to_string(s.width) + "x" +
           std::to_string(s.height);
}

INSTANTIATE_TEST_SUITE_P(layouts, pairs, ::testing::ValuesIn(pair_cases()), pair_title);

// ---- the size of a BMP or PPM input

using header_size = in_scratch_directory;

// Planar: 35 red bytes, then 35 green, then 35 blue, 105 in all. That is also the content of a
// .rgb file, so the tests below compare a .rgb output with it directly.
const bytes picture_7x5 = test_picture(7, 5);

// Checks for both layouts with a header that the size may be left out, or be given in several
// spellings as long as it agrees, and that a size which disagrees stops the conversion.
TEST_F(header_size, comes_from_the_header_or_must_agree_with_it)
{
    for (const layout kind : {layout::bmp, layout::ppm}) {
        const std::string in = file_names(kind, "in").front();
        SCOPED_TRACE(in);
        write_layout(kind, "in", layout_files(kind, picture_7x5, 7, 5));
        // Each command line ends with its output file, which is why args.back() below names the
        // file to read. The lists cover the option before, between and without the operands, with
        // its value attached, apart or after an equals sign.
        for (const std::vector<std::string>& args : {std::vector<std::string>{in, "a.rgb"},
                                                     {"-s", "7x5", in, "b.rgb"},
                                                     {in, "--size=7x5", "c.rgb"},
                                                     {"-s7x5", in, "d.rgb"},
                                                     {"-s", "7X5", in, "f.rgb"}}) {  // a capital X too
            const run_result result = run(args);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out + result.err, "");
            EXPECT_EQ(read_bytes(args.back()), picture_7x5);
        }

        // 5 x 7 holds as many pixels as 7 x 5, and both need 105 bytes of samples, so a check of
        // lengths alone would let it through. Only comparing width with width and height with
        // height finds the difference.
        const run_result disagreeing = run({"-s", "5x7", in, "e.rgb"});
        // The status is 1 and not 2: the command line is well formed, and the disagreement shows
        // only once the input's header has been read.
        EXPECT_EQ(disagreeing.status, 1);
        EXPECT_EQ(disagreeing.out, "");
        EXPECT_EQ(disagreeing.err, "rgbconv: " + in + ": the header says 7 x 5, the size given is 5 x 7\n");
        EXPECT_FALSE(fs::exists("e.rgb"));
    }
}

TEST_F(header_size, of_a_ppm_file_with_comments_and_a_smaller_range_widens_its_samples)
{
    // Samples of 0 to 15, each v widened to round(v * 255 / 15) = 17 * v.
    bytes file;
    // Comments stand on a line of their own and after the height, the two places a header parser
    // has to skip them. The single newline after 15 ends the header, so the next byte is already
    // the first sample.
    const std::string header = "P6\n# a comment\n2 1 # another\n15\n";
    file.insert(file.end(), header.begin(), header.end());
    // Two pixels of three samples, one byte each as the largest value is below 256. The values
    // take both ends of the range, 0 and 15, and some between.
    file.insert(file.end(), {0, 1, 2, 13, 14, 15});
    write_bytes("small.ppm", file);
    const run_result result = run({"small.ppm", "out.cpi"});
    EXPECT_EQ(result.status, 0) << result.err;
    // A .cpi file keeps the order of a PPM file's samples, so only the values change: 13 becomes
    // 17 * 13 = 221, 14 becomes 238, and 15 the full 255.
    EXPECT_EQ(read_bytes("out.cpi"), (bytes{0, 17, 34, 221, 238, 255}));
}

TEST_F(header_size, of_a_top_down_file_is_its_height)
{
    // Its rows from the top down, as a negative height says they are.
    write_bytes("in.bmp", bmp_file({.width = 7, .height = -5}, bmp_24_bit_rows(picture_7x5, 7, -5)));

    const run_result result = run({"in.bmp", "out.cpi"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The expected file is made with the height 5, without the sign. A reader that ignored the
    // sign would give the rows upside down, and one that took it for a size would fail.
    EXPECT_EQ(read_bytes("out.cpi"), layout_files(layout::cpi, picture_7x5, 7, 5)[0]);
}

// ---- usage errors and failures: the status, the lines on standard error, and no file written

struct refusal {
    // One command line that must be refused. The title becomes part of the test's name, so it has
    // to be unique and made of letters, digits and underscores.
    const char* title;
    std::vector<std::string> args;
    // 2 for a usage error, found from the command line itself; 1 for a failure met while the
    // conversion was tried.
    int status;
    // The whole of standard error, compared for equality, so a second message or a changed word
    // fails the test.
    std::string err;
};

// The table that the refused tests run, one test a row. The names in it refer to files that the
// test lays out first: a new row that needs another file has to have it written there, before the
// directory's listing is taken.
std::vector<refusal> refusals()
{
    // Begins with the colon that follows a file's name, so a row puts "rgbconv: " and the name
    // before it.
    const std::string layouts = ": the extension names no layout; use .rgb, .r .g .b, .cpi, .cli, .bmp, .ppm, .png, .pgm or .pam\n";
    // Begins with the closing quote of the value it complains of: a row adds "rgbconv: '" and the
    // value, as in '2x' is not a size.
    const std::string not_a_size = "' is not a size: give it as WIDTHxHEIGHT, such as 640x480\n";
    // The sizes in the table lie just past their limits. 2147483648 is one more than the largest
    // signed 32-bit number. 1 x 715827883 has sides that fit, but at 3 bytes a pixel holds
    // 2147483649 bytes, two more than the 2147483647 converted; 715827882 pixels, or 2147483646
    // bytes, would still pass.
    return {
        // Usage errors: nothing is tried.
        {"no_files", {"-s", "2x2"}, 2, "rgbconv: missing the input and the output file\n" + try_help},
        {"no_output", {"-s", "2x2", "in.rgb"}, 2, "rgbconv: missing the output file after 'in.rgb'\n" + try_help},
        {"three_files", {"-s", "2x2", "in.rgb", "out.cpi", "more.cli"}, 2,
         "rgbconv: one input and one output file are converted; 'more.cli' is one too many\n" + try_help},
        {"unknown_input_extension", {"-s", "2x2", "in.gif", "out.cpi"}, 2, "rgbconv: in.gif" + layouts + try_help},
        {"unknown_output_extension", {"-s", "2x2", "in.rgb", "out.jpeg"}, 2, "rgbconv: out.jpeg" + layouts + try_help},
        {"output_extension_unknown_in_capitals", {"-s", "2x2", "in.rgb", "out.GIF"}, 2, "rgbconv: out.GIF" + layouts + try_help},
        {"no_extension", {"-s", "2x2", "in", "out.cpi"}, 2, "rgbconv: in" + layouts + try_help},
        {"point_only_in_a_folder_name", {"-s", "2x2", "in.rgb", "out.v2/pic"}, 2,
         "rgbconv: out.v2/pic" + layouts + try_help},
        {"unknown_long_option", {"--sise=2x2", "in.rgb", "out.cpi"}, 2,
         "rgbconv: unknown option '--sise=2x2'\n" + try_help},
        {"unknown_short_option", {"-q", "in.rgb", "out.cpi"}, 2, "rgbconv: unknown option '-q'\n" + try_help},
        // Each argument is one option, whole: no long name cut short, no two letters in one.
        {"long_option_cut_short", {"--siz", "2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: unknown option '--siz'\n" + try_help},
        {"long_option_cut_short_with_its_value", {"--si=2x2", "in.rgb", "out.cpi"}, 2,
         "rgbconv: unknown option '--si=2x2'\n" + try_help},
        {"switch_with_a_value", {"--help=yes"}, 2, "rgbconv: unknown option '--help=yes'\n" + try_help},
        {"two_letters_in_one", {"-hs", "2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: unknown option '-h'\n" + try_help},
        {"letters_getopt_reserves", {"-:", "in.rgb", "out.cpi"}, 2, "rgbconv: unknown option '-:'\n" + try_help},
        {"question_mark", {"-?"}, 2, "rgbconv: unknown option '-?'\n" + try_help},
        {"long_size_without_its_size", {"in.rgb", "out.cpi", "--size"}, 2,
         "rgbconv: option '--size' needs a size, such as --size 640x480\n" + try_help},
        {"layout_option_without_its_layout", {"in.rgb", "-t"}, 2,
         "rgbconv: option '-t' needs a value, such as -t bmp\n" + try_help},
        {"folder_option_without_its_folder", {"-t", "bmp", "in.rgb", "-o"}, 2,
         "rgbconv: option '-o' needs a value, such as -o converted\n" + try_help},
        {"jobs_option_without_its_number", {"-t", "bmp", "in.rgb", "-j"}, 2,
         "rgbconv: option '-j' needs a value, such as -j 4\n" + try_help},
        {"size_given_short_and_long", {"-s2x2", "in.rgb", "--size=2x2", "out.cpi"}, 2,
         "rgbconv: the size is given twice; give -s once\n" + try_help},
        {"second_size_without_its_size", {"-s", "2x2", "in.rgb", "out.cpi", "-s"}, 2,
         "rgbconv: the size is given twice; give -s once\n" + try_help},
        {"layout_given_twice", {"-t", "bmp", "-trgb", "in.rgb"}, 2, "rgbconv: option '-t' is given twice\n" + try_help},
        {"jobs_given_twice", {"-j", "2", "-j3", "-t", "bmp", "in.rgb"}, 2, "rgbconv: option '-j' is given twice\n" + try_help},
        {"folder_without_many_files", {"-o", "x", "--show", "in.rgb"}, 2,
         "rgbconv: -o goes with -t LAYOUT, which converts many files\n" + try_help},
        {"an_option_after_two_dashes_is_a_file", {"-s", "2x2", "--", "in.rgb", "-s"}, 2, "rgbconv: -s" + layouts + try_help},
        {"a_dash_is_standard_output", {"-s", "2x2", "in.rgb", "-"}, 2,
         "rgbconv: '-' is standard output; give its layout before it: rgb:-, cpi:-, cli:-, bmp:-, ppm:-, png:-, pgm:- or pam:-\n" + try_help},
        {"size_option_without_its_size", {"in.rgb", "out.cpi", "-s"}, 2,
         "rgbconv: option '-s' needs a size, such as -s 640x480\n" + try_help},
        {"raw_input_without_a_size", {"in.rgb", "out.cpi"}, 2,
         "rgbconv: in.rgb: a raw file holds no size; give it with -s WIDTHxHEIGHT\n" + try_help},
        {"size_with_a_comma", {"-s", "2,2", "in.rgb", "out.cpi"}, 2, "rgbconv: '2,2" + not_a_size + try_help},
        {"size_as_two_words", {"-s", "2", "2", "in.rgb", "out.cpi"}, 2, "rgbconv: '2" + not_a_size + try_help},
        {"size_with_a_sign", {"-s", "+2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: '+2x2" + not_a_size + try_help},
        {"size_negative", {"-s", "-2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: '-2x2" + not_a_size + try_help},
        {"size_without_height", {"-s", "2x", "in.rgb", "out.cpi"}, 2, "rgbconv: '2x" + not_a_size + try_help},
        {"size_of_three_numbers", {"-s", "2x2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: '2x2x2" + not_a_size + try_help},
        {"size_with_a_space", {"-s", " 2x2", "in.rgb", "out.cpi"}, 2, "rgbconv: ' 2x2" + not_a_size + try_help},
        {"size_past_32_bits", {"-s", "2147483648x1", "in.rgb", "out.cpi"}, 2,
         "rgbconv: '2147483648x1' is too large: a width or height is at most 2147483647\n" + try_help},
        {"size_past_the_limit", {"-s", "1x715827883", "in.rgb", "out.cpi"}, 2,
         "rgbconv: 1 x 715827883 is too large: it holds 2147483649 bytes, at most 2147483647 are converted\n" +
             try_help},

        // Failures: the conversion was tried, and every output is as it was.
        {"missing_input", {"-s", "2x2", "gone.rgb", "out.cpi"}, 1, "rgbconv: gone.rgb: No such file or directory\n"},
        {"input_is_a_folder", {"-s", "2x2", "folder.rgb", "out.cpi"}, 1, "rgbconv: folder.rgb: Is a directory\n"},
        {"output_folder_missing", {"-s", "2x2", "in.rgb", "nowhere/out.cpi"}, 1,
         "rgbconv: nowhere/out.cpi: No such file or directory; nowhere/out.cpi was not created\n"},
        {"output_device_full", {"-s", "2x2", "in.rgb", "full.cpi"}, 1,
         "rgbconv: full.cpi: No space left on device\n"},
        {"bmp_of_64_bits", {"deep.bmp", "out.rgb"}, 1,
         "rgbconv: deep.bmp: 64 bits per pixel; a BMP file has 1, 2, 4, 8, 16, 24 or 32\n"},
        {"bmp_too_large", {"huge.bmp", "out.rgb"}, 1,
         "rgbconv: huge.bmp: 70000 x 70000 is too large: it holds 14700000000 bytes, at most 2147483647 are "
         "converted\n"},
        {"bmp_of_negative_width", {"narrow.bmp", "out.rgb"}, 1,
         "rgbconv: narrow.bmp: -2 x 2: a width or height cannot be negative\n"},
        {"bmp_missing", {"gone.bmp", "out.rgb"}, 1, "rgbconv: gone.bmp: No such file or directory\n"},
    };
}

// GoogleTest finds this by the parameter's type and prints the title when a test fails. Without
// it, a struct like this one would be shown as a dump of its bytes.
void PrintTo(const refusal& r, std::ostream* os)
{
    *os << r.title;
}

// A 2 x 2 BMP header that says otherwise: a 64-bit or enormous or negative picture.
bytes bmp_saying(std::int32_t width, std::int32_t height, std::uint16_t bits)
{
    // The pixel bytes stay at 16 whatever the header claims: a 24-bit row of 2 pixels is 6 bytes,
    // padded to 8, and there are 2 rows. A file that says 70000 x 70000 is therefore tiny, and the
    // refusal has to come from the numbers in the header.
    return bmp_file({.width = width, .height = height, .bits = bits}, bytes(16, 0x5a));
}

class refused : public in_scratch_directory, public ::testing::WithParamInterface<refusal> {};

// Lays out the files that the whole table needs, runs one row, and then checks the status, both
// streams and the directory. Files that a row does not name do it no harm, as they are in the
// listing from before the run too.
TEST_P(refused, with_its_status_and_reason_and_writes_nothing)
{
    const refusal& r = GetParam();
    // 2 * 2 * 3 = 12 bytes, just what -s 2x2 asks for, so a row that uses this input is refused
    // for the fault its title names and not for the file's length.
    write_bytes("in.rgb", counting(12));
    write_bytes("out.cpi", {7, 7, 7});  // an earlier output, which must stay as it is
    // The folder's name has a layout's extension, so the name passes and the failure comes only
    // when the folder is read as a file.
    fs::create_directory("folder.rgb");
    // On Linux a write to /dev/full fails with "No space left on device", which gives a full disk
    // without filling one. The link gives the device a name ending in .cpi, from which the
    // output's layout is known.
    fs::create_symlink("/dev/full", "full.cpi");
    write_bytes("deep.bmp", bmp_saying(2, 2, 64));
    write_bytes("huge.bmp", bmp_saying(70000, 70000, 24));
    write_bytes("narrow.bmp", bmp_saying(-2, 2, 24));
    // Taken after the last file is laid out and before the run. An output half written, or a
    // temporary file left behind, would make the second listing differ.
    const std::set<std::string> before = directory_listing();

    const run_result result = run(r.args);
    EXPECT_EQ(result.status, r.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(directory_listing(), before);
    // The three bytes are no picture that the rows could produce, so finding them again shows that
    // the earlier output was neither emptied nor replaced.
    EXPECT_EQ(read_bytes("out.cpi"), (bytes{7, 7, 7}));
}

INSTANTIATE_TEST_SUITE_P(command_lines, refused, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- what else a user meets

using command_line = in_scratch_directory;

// ---- --show: the picture drawn in half blocks

// Where a test draws: standard output is no terminal, so any number of lines unless
// LINES gives some (0: unset); TERM and NO_COLOR (unset where empty) as given.
struct test_screen {
    std::uint64_t columns = 80;
    std::uint64_t lines = 0;
    bool true_colour = true;
    std::string term = "xterm-256color";
    // Three states: no value leaves the variable unset, an empty string sets it to nothing, and
    // any other string asks for no colour. The first two both leave colour on, and the tests tell
    // them apart.
    std::optional<std::string> no_color;
};

#ifdef RGBCONV_END_TO_END
// Sets an environment variable for the program run, and puts back what it was.
class environment_variable {
public:
    // Takes over the variable until the end of the scope. An empty optional removes it, which is
    // not the same as setting it to an empty string.
    environment_variable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // The old value is copied into a string before the variable is changed, since the pointer
        // from getenv may no longer be good after setenv or unsetenv.
        if (const char* was = std::getenv(name))
            was_ = was;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Puts the old value back, or removes the variable if there was none, so that the next test
    // and its child processes start from the environment the test program was given.
    ~environment_variable()
    {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // With two objects for one change, the old value would be put back twice, the second time
    // perhaps over a newer value.
    environment_variable(const environment_variable&) = delete;
    environment_variable& operator=(const environment_variable&) = delete;

private:
    // Borrowed, not copied: the name must outlive the object, as the string literals passed in
    // run_show do.
    const char* name_;
    // Empty when the variable was not set before, which tells the destructor to remove it.
    std::optional<std::string> was_;
};
#endif

// Runs the program as if at the given screen. As a child it learns the screen from environment
// variables; in-process the same facts are passed as arguments, so one test_screen must mean the
// same in both builds.
run_result run_show(const std::vector<std::string>& args, const test_screen& at)
{
#ifdef RGBCONV_END_TO_END
    // These five live until the function returns, so they still hold while run waits for the
    // child, and are then undone in reverse order. Setting all five keeps the terminal on which
    // the tests are started from changing the result.
    const environment_variable columns("COLUMNS", std::to_string(at.columns));
    // LINES is removed when there is no limit: a LINES of 0 would be a value for the program to
    // read, not the absence of one.
    const environment_variable lines("LINES", at.lines == 0 ? std::nullopt : std::optional(std::to_string(at.lines)));
    const environment_variable colour("COLORTERM", std::string(at.true_colour ? "truecolor" : ""));
    const environment_variable term("TERM", at.term);
    const environment_variable no_color("NO_COLOR", at.no_color);
    return run(args);
#else
    // What the program reads from its environment: no colour where NO_COLOR is not empty
    // or the terminal is dumb.
    const bool shades = (at.no_color && !at.no_color->empty()) || at.term == "dumb";
    std::ostringstream out, err;
    // The screen goes in as columns, lines, 24-bit colour and shades, in that order. The two flags
    // are both bool, so swapping them would still compile.
    const int status = run_command_line(args, out, err, {}, {at.columns, at.lines, at.true_colour, shades});
    return {out.str(), err.str(), status};
#endif
}

// --show at a screen of `columns` cells, in 24-bit colour or 256 colours, any number of lines.
run_result run_show(const std::vector<std::string>& args, std::uint64_t columns, bool true_colour = true)
{
    // What the parameters do not set keeps test_screen's defaults: no limit on the lines, a
    // terminal type with colour, and NO_COLOR unset.
    test_screen at;
    at.columns = columns;
    at.true_colour = true_colour;
    return run_show(args, at);
}

// One character on the screen, which shows two pixels one above the other: the half block paints
// the upper one in the foreground colour, and the background colour shows below it.
struct cell {
    // Red, green and blue in 24-bit colour. In 256 colours only the first element is read from the
    // text, as the index in the palette, and the others stay 0.
    unsigned upper[3];
    // Has no value where the cell sets no background, as on the last line of a picture with an odd
    // number of rows.
    std::optional<std::array<unsigned, 3>> lower;
};

// The lines of cells parsed back from the escapes, or nothing where they are not as
// they should be: each cell a foreground (and a background) and the half block, each
// line ending with a reset.
std::optional<std::vector<std::vector<cell>>> parse_cells(const std::string& text, bool true_colour)
{
    std::vector<std::vector<cell>> lines;
    std::istringstream in(text);
    std::string line;
    // The upper half block takes three bytes in UTF-8. The parser compares and steps by bytes, so
    // it advances by block.size() and not by one.
    const std::string block = "\u2580", reset = "\033[0m";
    while (std::getline(in, line)) {
        // The reset has to be the last thing on each line, or the colour would run on over what
        // the terminal shows next. It is cut off below, so that the loop over the line meets
        // nothing but cells.
        if (!line.ends_with(reset))
            return std::nullopt;
        line.resize(line.size() - reset.size());
        std::vector<cell>& cells = lines.emplace_back();
        std::size_t at = 0;
        // Reads one colour escape at position at, for the layer "38" (foreground) or "48"
        // (background), and moves past it. In \033[38;2;255;0;0m it matches the 7 bytes up to the
        // first number, then takes 4, 2 and 2 more, 15 in all. Where the start does not match, at
        // stays put, so the caller can try something else there.
        const auto colour = [&](const char* layer, unsigned* rgb) {
            const std::string start = std::string("\033[") + layer + (true_colour ? ";2;" : ";5;");
            if (line.compare(at, start.size(), start) != 0)
                return false;
            at += start.size();
            for (int k = 0; k < (true_colour ? 3 : 1); ++k) {
                std::size_t used = 0;
                // stoul stops at the first character that is not a digit and reports how many it
                // read; one more steps over the separator.
                rgb[k] = static_cast<unsigned>(std::stoul(line.substr(at), &used));
                at += used + 1;  // and the ';' or 'm'
            }
            return true;
        };
        while (at < line.size()) {
            cell c{};
            // Each cell has to bring its own foreground. Output that left out a colour unchanged
            // from the cell before would be turned down here, though a terminal would show it the
            // same.
            if (!colour("38", c.upper))
                return std::nullopt;
            std::array<unsigned, 3> lower{};
            // The background may be absent. The attempt then leaves the position at the half
            // block, which is checked next, and c.lower stays without a value.
            if (colour("48", lower.data()))
                c.lower = lower;
            if (line.compare(at, block.size(), block) != 0)
                return std::nullopt;
            at += block.size();
            cells.push_back(c);
        }
    }
    return lines;
}

// The picture scaled to drawn_width x drawn_height by a box filter: each drawn pixel the
// rounded mean of the pixels (r, c) with r * drawn_height / height and c * drawn_width /
// width its own.
std::vector<std::array<unsigned, 3>> boxes(const bytes& planar, int width, int height, int drawn_width, int drawn_height)
{
    // Four sums for each drawn pixel: red, green, blue and the number of source pixels. The drawn
    // size must not exceed the picture's in either direction, or some box would get no pixel and
    // the mean would divide by zero.
    std::vector<std::array<std::uint64_t, 4>> sums(static_cast<std::size_t>(drawn_width * drawn_height), {0, 0, 0, 0});
    const auto plane = static_cast<std::size_t>(width * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // Integer division assigns each source pixel to exactly one box. With 7 columns drawn
            // in 3, columns 0 to 2 go to box 0, 3 and 4 to box 1, 5 and 6 to box 2; with 5 rows
            // drawn in 2, the first three go to row 0 and the last two to row 1.
            auto& box = sums[static_cast<std::size_t>(r * drawn_height / height * drawn_width + c * drawn_width / width)];
            for (std::size_t k = 0; k < 3; ++k)
                box[k] += planar[k * plane + static_cast<std::size_t>(r * width + c)];
            ++box[3];
        }
    std::vector<std::array<unsigned, 3>> means;
    // Adding half the count before dividing rounds to the nearest, halves upwards: a sum of 7 over
    // 2 pixels gives (7 + 1) / 2 = 4, where plain division would give 3.
    for (const auto& box : sums)
        means.push_back({static_cast<unsigned>((box[0] + box[3] / 2) / box[3]), static_cast<unsigned>((box[1] + box[3] / 2) / box[3]),
                         static_cast<unsigned>((box[2] + box[3] / 2) / box[3])});
    return means;
}

// Checks that the text draws the boxes of the picture, drawn_width x drawn_height.
void expect_drawn(const std::string& text, const bytes& planar, int width, int height, int drawn_width, int drawn_height)
{
    // Parsed as 24-bit colour, since a palette index could not be compared with the exact means.
    const auto lines = parse_cells(text, true);
    // Fatal, because lines is dereferenced below. An ASSERT leaves only this function, though: the
    // test that called it goes on to its next case.
    ASSERT_TRUE(lines) << text;
    // A line holds two rows of pixels, rounded up: 5 rows take 3 lines.
    ASSERT_EQ(lines->size(), static_cast<std::size_t>((drawn_height + 1) / 2));
    const auto means = boxes(planar, width, height, drawn_width, drawn_height);
    for (std::size_t l = 0; l < lines->size(); ++l) {
        ASSERT_EQ((*lines)[l].size(), static_cast<std::size_t>(drawn_width));
        for (std::size_t c = 0; c < (*lines)[l].size(); ++c) {
            const cell& got = (*lines)[l][c];
            // Line l shows row 2 * l above and row 2 * l + 1 below, so both are found in the
            // row-by-row means by their row number times the drawn width, plus the column.
            const auto& upper = means[2 * l * static_cast<std::size_t>(drawn_width) + c];
            EXPECT_EQ(std::vector<unsigned>(got.upper, got.upper + 3), std::vector<unsigned>(upper.begin(), upper.end()));
            if (2 * l + 1 < static_cast<std::size_t>(drawn_height)) {
                ASSERT_TRUE(got.lower);
                EXPECT_EQ(*got.lower, means[(2 * l + 1) * static_cast<std::size_t>(drawn_width) + c]);
            } else {
                EXPECT_FALSE(got.lower) << "the last line of an odd height has the terminal's background";
            }
        }
    }
}

// Draws pictures in several layouts and widths and compares each cell with the box means. The
// drawn sizes in the table are written out rather than computed, so they check how the program
// fits a picture to the width as well as its colours.
TEST_F(command_line, show_draws_the_picture_scaled_down_by_a_box_filter)
{
    // Four solid quadrants: red, green, blue, white.
    bytes quadrants(3 * 16, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Numbers the quadrants 0 to 3, left to right and then down: row 3, column 1 gives 1 *
            // 2 + 0 = 2, the blue one.
            const int q = (r / 2) * 2 + c / 2;
            const auto at = static_cast<std::size_t>(r * 4 + c);
            // The planes lie 16 bytes apart, one byte a pixel. Quadrant 3 is set in all three of
            // them, which makes it white.
            quadrants[at] = q == 0 || q == 3 ? 255 : 0;
            quadrants[16 + at] = q == 1 || q == 3 ? 255 : 0;
            quadrants[32 + at] = q >= 2 ? 255 : 0;
        }
    write_layout(layout::rgb, "quad", layout_files(layout::rgb, quadrants, 4, 4));
    const bytes picture = test_picture(7, 5);
    write_layout(layout::cpi, "pic", layout_files(layout::cpi, picture, 7, 5));
    write_layout(layout::bmp, "pic", layout_files(layout::bmp, picture, 7, 5));
    // Three files, of which the table names only pic.g: one plane's name has to stand for the set.
    write_layout(layout::planes, "pic", layout_files(layout::planes, picture, 7, 5));
    const bytes strip = test_picture(3, 1000);
    write_layout(layout::cli, "strip", layout_files(layout::cli, strip, 3, 1000));
    write_layout(layout::rgb, "dot", layout_files(layout::rgb, bytes{10, 20, 30}, 1, 1));
    const struct {
        std::vector<std::string> args;
        std::uint64_t columns;
        // A reference to one of the pictures above. The temporary that the dot.rgb row binds here
        // lives as long as the table itself, because brace initialization of the aggregate extends
        // its life.
        const bytes& planar;
        // The height follows the width, rounded down: 7 x 5 in 3 columns is 5 * 3 / 7 = 2 rows,
        // and 3 x 1000 in 1 column is 1000 / 3 = 333. Where the screen is wider than the picture,
        // the size stays the picture's own.
        int width, height, drawn_width, drawn_height;
    } cases[] = {
        {{"--show", "-s", "4x4", "quad.rgb"}, 80, quadrants, 4, 4, 4, 4},
        {{"--show", "-s", "4x4", "quad.rgb"}, 2, quadrants, 4, 4, 2, 2},
        {{"--show", "-s", "4x4", "quad.rgb"}, 1, quadrants, 4, 4, 1, 1},
        {{"--show", "-s", "7x5", "pic.cpi"}, 80, picture, 7, 5, 7, 5},
        {{"--show", "-s", "7x5", "pic.cpi"}, 3, picture, 7, 5, 3, 2},
        {{"--show", "pic.bmp"}, 10, picture, 7, 5, 7, 5},
        {{"--show", "-s", "7x5", "pic.g"}, 10, picture, 7, 5, 7, 5},
        {{"--show", "-s", "3x1000", "strip.cli"}, 80, strip, 3, 1000, 3, 1000},
        {{"--show", "-s", "3x1000", "strip.cli"}, 1, strip, 3, 1000, 1, 333},
        {{"--show", "-s", "1x1", "dot.rgb"}, 80, bytes{10, 20, 30}, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " in " + std::to_string(c.columns) + " columns");
        const run_result result = run_show(c.args, c.columns);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        expect_drawn(result.out, c.planar, c.width, c.height, c.drawn_width, c.drawn_height);
    }
}

TEST_F(command_line, show_in_256_colours_and_refusing_a_wrong_size)
{
    // Read down the planes, the pixels are (255, 0, 0), (0, 255, 0) and (128, 128, 128).
    bytes colours = {255, 0, 128, 0, 255, 128, 0, 0, 128};  // red, green and blue planes of a 3x1
    write_layout(layout::rgb, "row", layout_files(layout::rgb, colours, 3, 1));
    const run_result result = run_show({"--show", "-s", "3x1", "row.rgb"}, 80, false);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = parse_cells(result.out, false);
    ASSERT_TRUE(lines) << result.out;
    ASSERT_EQ(lines->size(), 1u);
    // Red is the cube's 196, green its 46, and the grey of 128 the greys' 244.
    ASSERT_EQ((*lines)[0].size(), 3u);
    // In the usual 256-colour palette the colour cube starts at 16, with steps of 36 for red and 6
    // for green: 16 + 36 * 5 = 196 and 16 + 6 * 5 = 46. The greys start at 232 with the value 8
    // and rise by 10, so 128 is 232 + 12 = 244.
    EXPECT_EQ((*lines)[0][0].upper[0], 196u);
    EXPECT_EQ((*lines)[0][1].upper[0], 46u);
    EXPECT_EQ((*lines)[0][2].upper[0], 244u);

    // The file of 3 x 1 pixels has 9 bytes, and 2 x 2 needs 12. This is known only after looking
    // at the file, hence status 1, while the call below without any size is a usage error with
    // status 2.
    const run_result wrong = run_show({"--show", "-s", "2x2", "row.rgb"}, 80);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    // Only the beginning is compared, so the test does not depend on what else the line says about
    // sizes.
    EXPECT_TRUE(wrong.err.starts_with("rgbconv: row.rgb: 9 bytes, but 2x2 needs 12")) << wrong.err;
    EXPECT_EQ(run_show({"--show", "row.rgb"}, 80).status, 2);  // a raw file needs its size
}

// Checks that the text draws the boxes of the picture, drawn_width x drawn_height, with no
// escapes: each cell the character of " .:-=+*#%@" (darkest first, ten steps of 0 to 255)
// of the luminance round(0.299 R + 0.587 G + 0.114 B) of the rounded mean of its upper and
// lower pixels, or of its upper one alone on the last line of an odd height.
void expect_shaded(const std::string& text, const bytes& planar, int width, int height, int drawn_width, int drawn_height)
{
    // A single escape anywhere in the text is a failure, be it a colour or only a reset.
    ASSERT_EQ(text.find('\033'), std::string::npos) << text;
    const std::string ramp = " .:-=+*#%@";
    const auto means = boxes(planar, width, height, drawn_width, drawn_height);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>((drawn_height + 1) / 2)) << text;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        ASSERT_EQ(lines[l].size(), static_cast<std::size_t>(drawn_width)) << lines[l];
        for (std::size_t c = 0; c < lines[l].size(); ++c) {
            // Starts as the upper pixel's mean, which is all there is on the last line of an odd
            // height; elsewhere the lower pixel is mixed in below.
            std::array<unsigned, 3> colour = means[2 * l * static_cast<std::size_t>(drawn_width) + c];
            if (2 * l + 1 < static_cast<std::size_t>(drawn_height)) {
                const auto& lower = means[(2 * l + 1) * static_cast<std::size_t>(drawn_width) + c];
                // The mean of two values already rounded, itself rounded with halves upwards.
                // Averaging the source pixels of both boxes in one step could come out differently
                // by one.
                for (std::size_t k = 0; k < 3; ++k)
                    colour[k] = (colour[k] + lower[k] + 1) / 2;
            }
            // The weights are in thousandths and add up to 1000, so a grey keeps its value: 200
            // gives (200000 + 500) / 1000 = 200. The 500 rounds to the nearest.
            const unsigned luminance = (299 * colour[0] + 587 * colour[1] + 114 * colour[2] + 500) / 1000;
            // Dividing by 256 and not 255 keeps the index within the ten characters: 255 * 10 /
            // 256 = 9, the last of them.
            EXPECT_EQ(lines[l][c], ramp[luminance * 10 / 256]) << "line " << l << ", cell " << c;
        }
    }
}

// Draws the same pictures on several screens that ask for no colour, then pins one line character
// by character, and last checks two screens that look similar but still get colour.
TEST_F(command_line, show_draws_shades_of_characters_where_colour_is_not_wanted)
{
    const bytes picture = test_picture(7, 5);
    write_layout(layout::cpi, "pic", layout_files(layout::cpi, picture, 7, 5));
    const bytes smooth = smooth_picture(40, 30);
    write_layout(layout::rgb, "smooth", layout_files(layout::rgb, smooth, 40, 30));
    const bytes greys = {0, 60, 128, 200, 255, 0, 60, 128, 200, 255, 0, 60, 128, 200, 255};  // a 5x1 of greys
    write_layout(layout::rgb, "greys", layout_files(layout::rgb, greys, 5, 1));
    // Drawn sizes written out, as in the colour test: 40 x 30 in 13 columns gives 30 * 13 / 40 = 9
    // rows. The odd heights also exercise the last line, whose cells have an upper pixel only.
    const struct {
        std::vector<std::string> args;
        std::uint64_t columns;
        const bytes& planar;
        int width, height, drawn_width, drawn_height;
    } pictures[] = {
        {{"--show", "-s", "7x5", "pic.cpi"}, 80, picture, 7, 5, 7, 5},
        {{"--show", "-s", "7x5", "pic.cpi"}, 3, picture, 7, 5, 3, 2},
        {{"--show", "-s", "40x30", "smooth.rgb"}, 80, smooth, 40, 30, 40, 30},
        {{"--show", "-s", "40x30", "smooth.rgb"}, 13, smooth, 40, 30, 13, 9},
        {{"--show", "-s", "5x1", "greys.rgb"}, 80, greys, 5, 1, 5, 1},
    };
    // Either variable is enough by itself, and both together change nothing. The last row has
    // NO_COLOR at "0": it is not the meaning of the value that counts, only that it is not empty.
    const struct {
        std::string term;
        std::optional<std::string> no_color;
    } plain_screens[] = {{"dumb", std::nullopt}, {"xterm-256color", "1"}, {"dumb", "yes"}, {"xterm", "0"}};
    for (const auto& at : plain_screens)
        for (const auto& c : pictures) {
            SCOPED_TRACE("TERM=" + at.term + " NO_COLOR=" + at.no_color.value_or("(unset)") + " " + c.args.back() + " in " +
                         std::to_string(c.columns) + " columns");
            test_screen screen;
            screen.columns = c.columns;
            screen.term = at.term;
            screen.no_color = at.no_color;
            const run_result result = run_show(c.args, screen);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            expect_shaded(result.out, c.planar, c.width, c.height, c.drawn_width, c.drawn_height);
        }
    // Greys 0, 60, 128, 200, 255: steps 0, 2 (600 / 256), 5, 7 and 9 of the ramp.
    test_screen dumb;
    // Pins the characters themselves, apart from the arithmetic in expect_shaded: a mistake made
    // both there and in the program would still show here.
    dumb.term = "dumb";
    EXPECT_EQ(run_show({"--show", "-s", "5x1", "greys.rgb"}, dumb).out, " :+#@\n");

    // An empty NO_COLOR, and a terminal type that only begins with "dumb", are colour.
    for (const auto& [term, no_color] : {std::pair<std::string, std::string>{"xterm", ""}, {"dumb-ish", ""}}) {
        test_screen screen;
        screen.term = term;
        screen.no_color = no_color;
        const run_result result = run_show({"--show", "-s", "7x5", "pic.cpi"}, screen);
        EXPECT_EQ(result.status, 0) << result.err;
        expect_drawn(result.out, picture, 7, 5, 7, 5);
    }
}

TEST_F(command_line, guess_and_show_draws_the_first_three_candidates_under_their_lines)
{
    // The extension .raw names no layout, so the guess has to find the layout as well as the size.
    write_bytes("photo.raw", layout_files(layout::cpi, smooth_picture(64, 48), 64, 48)[0]);
    const run_result result = run_show({"--guess", "--show", "photo.raw"}, 16);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> headings;
    std::istringstream in(result.out);
    // A drawn line begins with a colour escape, so at this width, where the pictures stand one
    // under another, the lines that do not are the headings.
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("\033"))
            headings.push_back(line);
    ASSERT_EQ(headings.size(), 3u) << result.out;
    EXPECT_TRUE(headings[0].starts_with("64x48 cpi rgb24  likeliest, clearly")) << headings[0];
}

// The size a width x height picture is drawn in within `columns` cells and `lines` lines
// (0: any number): scaled down, never up, to the width, then to the height, two pixels a
// line, its aspect kept, at least a pixel each way.
std::pair<std::uint64_t, std::uint64_t> fitted(std::uint64_t width, std::uint64_t height, std::uint64_t columns,
                                               std::uint64_t lines)
{
    // The width is settled first and the height follows from it. For 3 x 1000 in 80 columns and 10
    // lines, across is 3 and down 1000; that is more than 20 rows, so down becomes 20 and across 3
    // * 20 / 1000 = 0, which the last step raises to 1.
    std::uint64_t across = std::min(width, columns), down = height * across / width;
    if (lines != 0 && down > 2 * lines) {
        down = 2 * lines;
        across = width * down / height;
    }
    // Rounding down can take a very long or very flat picture to 0 in one direction; at least one
    // pixel each way keeps something to draw.
    return {std::max<std::uint64_t>(across, 1), std::max<std::uint64_t>(down, 1)};
}

TEST_F(command_line, show_leaves_a_line_for_the_prompt)
{
    bytes quadrants(3 * 16, 0);
    // Only the red plane is filled, in steps of 16 from 0 to 240, so each pixel has a colour of
    // its own and a shifted or wrongly scaled one shows.
    for (std::size_t at = 0; at < 16; ++at)
        quadrants[at] = static_cast<std::uint8_t>(16 * at);
    write_layout(layout::rgb, "quad", layout_files(layout::rgb, quadrants, 4, 4));
    const bytes strip = test_picture(3, 1000);
    write_layout(layout::cli, "strip", layout_files(layout::cli, strip, 3, 1000));
    // With 11 lines the strip of 3 x 1000 is drawn in 10, as 1 x 20 pixels. With 600 lines, 599 of
    // them hold 1198 rows, so it is drawn whole.
    const struct {
        std::vector<std::string> args;
        std::uint64_t columns, lines;
        const bytes& planar;
        int width, height;
    } cases[] = {
        {{"--show", "-s", "4x4", "quad.rgb"}, 80, 3, quadrants, 4, 4},   // 2 lines of 4x4 fit
        {{"--show", "-s", "4x4", "quad.rgb"}, 80, 2, quadrants, 4, 4},   // 1 line: 2x2
        {{"--show", "-s", "4x4", "quad.rgb"}, 80, 1, quadrants, 4, 4},   // never less than a line
        {{"--show", "-s", "3x1000", "strip.cli"}, 80, 11, strip, 3, 1000},
        {{"--show", "-s", "3x1000", "strip.cli"}, 80, 600, strip, 3, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + " in " + std::to_string(c.columns) + "x" + std::to_string(c.lines));
        test_screen at;
        at.columns = c.columns;
        at.lines = c.lines;
        const run_result result = run_show(c.args, at);
        EXPECT_EQ(result.status, 0) << result.err;
        // One line is taken off for the prompt, but at least one is left to draw in, so a screen
        // of a single line still shows a picture.
        const auto [drawn_width, drawn_height] = fitted(static_cast<std::uint64_t>(c.width),
                                                        static_cast<std::uint64_t>(c.height), c.columns,
                                                        std::max<std::uint64_t>(c.lines - 1, 1));
        expect_drawn(result.out, c.planar, c.width, c.height, static_cast<int>(drawn_width), static_cast<int>(drawn_height));
    }
}

// Runs the guess at screens of many sizes and takes the text apart again into the three labels and
// the rows of three pictures, whichever way they are arranged. Each picture's size is then
// compared with what fitted gives for its share of the screen.
TEST_F(command_line, guess_and_show_fits_the_three_candidates_and_their_lines_on_the_screen)
{
    const bytes picture = smooth_picture(64, 48);
    write_bytes("photo.raw", layout_files(layout::cpi, picture, 64, 48)[0]);
    std::vector<std::string> labels;  // the lines of --guess, the first three
    {
        std::istringstream in(run({"--guess", "photo.raw"}).out);
        // The count is tested first, so reading stops at three labels. They come from the
        // program's own --guess without --show: the drawing has to repeat those lines exactly.
        for (std::string line; labels.size() < 3 && std::getline(in, line);)
            labels.push_back(line);
    }
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_TRUE(labels[0].starts_with("64x48 cpi rgb24  likeliest")) << labels[0];
    const struct {
        std::uint64_t columns, lines;  // lines 0: LINES unset, no terminal
        // In the table the change comes at 52 columns, where each picture gets (52 - 4) / 3 = 16
        // columns. At 51 it would be 15, and the pictures stand one under another in the full
        // width.
        bool side_by_side;
    } screens[] = {
        {80, 24, true}, {52, 24, true}, {51, 24, false}, {40, 24, false}, {16, 10, false},
        {200, 60, true}, {120, 0, true}, {40, 0, false}, {80, 5, true},
    };
    // The colour escapes and the reset: numbers and semicolons between the bracket and the m.
    const std::regex escape("\033\\[[0-9;]*m");
    for (const auto& at : screens) {
        SCOPED_TRACE(std::to_string(at.columns) + "x" + std::to_string(at.lines));
        test_screen screen;
        screen.columns = at.columns;
        screen.lines = at.lines;
        const run_result result = run_show({"--guess", "--show", "photo.raw"}, screen);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::vector<std::string> lines;
        std::istringstream in(result.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Without LINES there is no screen height to keep within.
        if (at.lines != 0) {
            EXPECT_LE(lines.size(), at.lines - 1) << "a line is left for the prompt";
        }
        // Each picture's box: 2 columns between pictures side by side, and the prompt's
        // line and the three labels taken from the lines.
        const std::uint64_t box_columns = at.side_by_side ? (at.columns - 4) / 3 : at.columns;
        // The 4 are the prompt's line and the three labels: 24 lines leave 20. A screen of 4 lines
        // or fewer still counts as leaving 1, which also keeps the unsigned subtraction from
        // wrapping round.
        const std::uint64_t left = at.lines > 4 ? at.lines - 4 : 1;
        // Side by side, the pictures share the same lines and each may use all that are left. One
        // under another they divide them: 20 lines give 6 each, and 6 lines give 2. A 0 passes on
        // to fitted as no limit.
        const std::uint64_t box_lines = at.lines == 0 ? 0 : at.side_by_side ? left : std::max<std::uint64_t>(left / 3, 1);
        // Each picture's rows, as the cells they draw ('#') and what is between them.
        std::vector<std::vector<std::string>> pictures(3);
        std::string first;  // the likeliest's escapes
        if (at.side_by_side) {
            // Fatal, since the first three lines are read without a further check.
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), labels);
            for (std::size_t l = 3; l < lines.size(); ++l) {
                // The half block is three bytes, so it is replaced by the single character #
                // before the escapes are taken out. After both steps one byte is one column, and
                // the offsets below can be counted in columns.
                const std::string shown = std::regex_replace(lines[l], std::regex("\u2580"), "#");
                const std::string visible = std::regex_replace(shown, escape, "");
                for (std::size_t i = 0; i < 3; ++i) {
                    // The pictures start a box and its gap apart: at 80 columns, with boxes of 25,
                    // in columns 0, 27 and 54.
                    const std::size_t from = i * static_cast<std::size_t>(box_columns + 2);
                    // A line may end before a picture's column where only pictures to its left
                    // still have rows; substr would throw for a start past the end.
                    const std::string span = from < visible.size() ? visible.substr(from, box_columns) : "";
                    // A span without a # lies below that picture's last row. In the others the
                    // spaces after the last # are cut off, while spaces before the first one stay,
                    // so a picture that is out of place fails the comparison below.
                    if (span.find('#') != std::string::npos)
                        pictures[i].push_back(span.substr(0, span.find_last_of('#') + 1));
                }
                // A line that starts with an escape starts with a row of the first picture. Its
                // part runs to the first reset, whose 4 bytes are kept because parse_cells
                // requires them.
                if (lines[l].starts_with("\033"))
                    first += lines[l].substr(0, lines[l].find("\033[0m") + 4) + "\n";
            }
        } else {
            // The picture whose rows are being read, or -1 while no label has been met.
            int at_picture = -1;
            for (const std::string& line : lines) {
                // Only the next label in order is looked for, so labels that were swapped or
                // repeated would be taken for rows of a picture and fail. The test of the index
                // comes first, since there is no label after the third.
                if (at_picture + 1 < 3 && line == labels[static_cast<std::size_t>(at_picture + 1)]) {
                    ++at_picture;
                    continue;
                }
                ASSERT_GE(at_picture, 0) << "a picture under its line";
                pictures[static_cast<std::size_t>(at_picture)].push_back(
                    std::regex_replace(std::regex_replace(line, std::regex("\u2580"), "#"), escape, ""));
                if (at_picture == 0)
                    first += line + "\n";
            }
            EXPECT_EQ(at_picture, 2) << "the three lines, in order";
        }
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(labels[i]);
            std::uint64_t width = 0, height = 0;
            // Each label begins with its size, such as 64x48, which tells how large the picture
            // under it should be even for the candidates that are not the true size.
            ASSERT_EQ(std::sscanf(labels[i].c_str(), "%" SCNu64 "x%" SCNu64, &width, &height), 2);
            const auto [drawn_width, drawn_height] = fitted(width, height, box_columns, box_lines);
            // Fatal for this screen and the rest of the test: a wrong number of rows would make
            // the comparisons of the rows meaningless.
            ASSERT_EQ(pictures[i].size(), (drawn_height + 1) / 2);
            for (const std::string& row : pictures[i])
                EXPECT_EQ(row, std::string(drawn_width, '#'));
            // The colours are compared for the first candidate alone, whose label was checked
            // above to be the picture's true size and layout; the others show the same bytes read
            // another way.
            if (i == 0)
                expect_drawn(first, picture, 64, 48, static_cast<int>(drawn_width), static_cast<int>(drawn_height));
        }
    }
}

#ifdef RGBCONV_END_TO_END
TEST_F(command_line, show_whose_reader_closes_early_ends_with_the_reason_in_the_system_words)
{
    // Megabytes of escapes, far more than a pipe holds, so that the program writes after
    // the reader has gone whatever the timing.
    write_bytes("big.raw", layout_files(layout::cpi, smooth_picture(600, 400), 600, 400)[0]);
    for (const char* args : {"--show -s 600x400 cpi:big.raw", "--guess --show big.raw"}) {
        // The status of a pipeline is that of its last command, here head. The program's own
        // status is therefore written to a file inside the braces, on the left of the pipe, and
        // its standard error to another. Head takes 10 bytes and goes, which closes the pipe while
        // the program still writes.
        const std::string command = "{ COLUMNS=600 \"" RGBCONV_BINARY "\" " + std::string(args) +
                                    " 2> err; echo $? > status; } | head -c 10 > /dev/null";
        child_options options;
        options.arguments = {"-c", command};
        const child_result result = run_program("/bin/sh", "", options);
        // The shell's status, which is head's: it says that the pipeline itself ran, not how the
        // program ended.
        EXPECT_EQ(result.exit_status, 0) << command;
        // The program is expected to end by itself with status 1. Had the broken pipe's signal
        // killed it, the shell would have written 128 and the signal's number instead.
        EXPECT_EQ(read_bytes("status"), (bytes{'1', '\n'})) << command;
        const bytes err = read_bytes("err").value_or(bytes{});
        EXPECT_EQ(std::string(err.begin(), err.end()), "rgbconv: standard output: Broken pipe\n") << command;
    }
}
#endif

// ---- -t: many files in one call

TEST_F(command_line, t_converts_many_files_going_on_after_failures_the_same_at_any_j)
{
    const bytes picture = test_picture(7, 5);
    fs::create_directory("out");
    // Three files that convert, one that is not there and one that is too short, mixed so that
    // work has to go on after each failure. The names also try a space and a leading dash.
    const std::vector<std::string> files = {"a.cpi", "missing.cpi", "my photo.cpi", "short.cpi", "-dash.cpi"};
    // The same checks at one job and at eight: the messages have to come in the order of the files
    // on the command line, not in the order in which the conversions end.
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        for (const char* name : {"a.cpi", "my photo.cpi", "-dash.cpi"})
            write_bytes(name, layout_files(layout::cpi, picture, 7, 5)[0]);
        write_bytes("short.cpi", counting(9));
        // Removed at the start of each round, so the round with 8 jobs cannot pass on what the
        // round with 1 left.
        for (const char* output : {"a.bmp", "my photo.bmp", "-dash.bmp", "out/a.bmp"})
            fs::remove(output);
        // The two dashes end the options; without them -dash.cpi would be read as one.
        std::vector<std::string> args = {"-t", "bmp", "-s", "7x5", "-j", jobs, "--"};
        args.insert(args.end(), files.begin(), files.end());
        const run_result result = run(args);
        // One failed file is enough for status 1, although three others were converted.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // short.cpi has 9 bytes where 7 * 5 * 3 = 105 are needed. The end of its line is left
        // open, and the count of newlines below makes sure that there are just two messages.
        EXPECT_TRUE(result.err.starts_with("rgbconv: missing.cpi: No such file or directory\nrgbconv: short.cpi: 9 bytes, but 7x5 needs 105"))
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
        for (const char* output : {"a.bmp", "my photo.bmp", "-dash.bmp"})
            EXPECT_EQ(read_bytes(output), layout_files(layout::bmp, picture, 7, 5)[0]) << output;
        EXPECT_FALSE(fs::exists("short.bmp"));
        EXPECT_FALSE(fs::exists("missing.bmp"));

        // Into a folder: the BMP file's size is its header's; the raw file has none.
        const run_result into = run({"-t", "rgb", "-o", "out", "-j", jobs, "a.bmp", "my photo.cpi"});
        EXPECT_EQ(into.status, 1);
        EXPECT_TRUE(into.err.starts_with("rgbconv: 'my photo.cpi': a raw file holds no size; give it with -s WIDTHxHEIGHT"))
            << into.err;
        EXPECT_EQ(read_bytes("out/a.rgb"), picture);
    }
}

// Two files that would write one output would lose one of the two, whichever ends
// last: both are refused before either is converted, and the rest are converted.
TEST_F(command_line, t_refuses_every_file_of_an_output_that_another_writes_too)
{
    const bytes picture = test_picture(7, 5);
    fs::create_directories("d1");
    fs::create_directories("d2");
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        write_bytes("a.cpi", layout_files(layout::cpi, picture, 7, 5)[0]);
        write_bytes("a.cli", layout_files(layout::cli, picture, 7, 5)[0]);
        write_bytes("./a.ppm", layout_files(layout::ppm, picture, 7, 5)[0]);
        write_bytes("b.cpi", layout_files(layout::cpi, picture, 7, 5)[0]);
        fs::remove("a.rgb");
        fs::remove("b.rgb");
        // Three inputs lead to a.rgb, one of them written with ./ in front, which must not make
        // its output count as another file. b.cpi shows that the rest of the list is still
        // converted.
        const run_result beside = run({"-t", "rgb", "-s", "7x5", "-j", jobs, "a.cpi", "b.cpi", "a.cli", "./a.ppm"});
        EXPECT_EQ(beside.status, 1);
        EXPECT_EQ(beside.out, "");
        // A single line names the inputs as they were typed and in their order, at any number of
        // jobs.
        EXPECT_EQ(beside.err, "rgbconv: a.cpi, a.cli and ./a.ppm would each be converted to a.rgb; none of them is converted\n");
        EXPECT_FALSE(fs::exists("a.rgb"));
        EXPECT_EQ(read_bytes("b.rgb"), picture);

        write_bytes("d1/x.bmp", layout_files(layout::bmp, picture, 7, 5)[0]);
        write_bytes("d2/x.bmp", layout_files(layout::bmp, picture, 7, 5)[0]);
        // With -o the input's folder is dropped, so two files of one name from different folders
        // meet in one output, although beside their inputs they would not.
        const run_result into = run({"-t", "cpi", "-o", "out", "-j", jobs, "d1/x.bmp", "d2/x.bmp"});
        EXPECT_EQ(into.status, 1);
        EXPECT_EQ(into.err, "rgbconv: d1/x.bmp and d2/x.bmp would each be converted to out/x.cpi; none of them is converted\n");
        EXPECT_FALSE(fs::exists("out/x.cpi"));
    }
}

// -o makes its folder, and the folders above it, as `install -d` does; a folder that
// cannot be made is one line before any file is tried.
TEST_F(command_line, t_makes_a_missing_folder_or_says_why_it_cannot)
{
    const bytes picture = test_picture(7, 5);
    write_bytes("a.bmp", layout_files(layout::bmp, picture, 7, 5)[0]);
    // Neither folder exists beforehand, so both levels have to be made before the file can be
    // written.
    const run_result made = run({"-t", "rgb", "-o", "new/deeper", "a.bmp"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(read_bytes("new/deeper/a.rgb"), picture);

    // An ordinary file where a folder is needed: nothing can be made under it, which gives "Not a
    // directory".
    write_bytes("plain", {});
    const run_result refused = run({"-t", "rgb", "-o", "plain/sub", "a.bmp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "rgbconv: plain/sub: the folder could not be made: Not a directory\n");
}

#ifdef RGBCONV_END_TO_END
// The processes whose parent is `parent`, once there are `count` of them (or after 10 s).
std::vector<pid_t> children_of(pid_t parent, std::size_t count)
{
    // Looks through /proc again and again, as the children may not have been started yet: 1000
    // tries with 10 ms between them. When the time runs out it returns those it found, so the
    // caller has to check the number.
    std::vector<pid_t> found;
    for (int tries = 0; tries < 1000 && found.size() < count; ++tries) {
        // Each try starts afresh, or a child seen in two tries would be counted twice.
        found.clear();
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // Entries of /proc that are not processes give no such line and are passed over here.
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            // The program's name stands in parentheses and may itself hold spaces or parentheses,
            // so the fields are counted from the last closing one. In "12 (a) b) S 7" the text
            // after it is "S 7": the state, then the parent.
            std::istringstream after(line.substr(line.rfind(')') + 2));
            char state = 0;
            pid_t ppid = 0;
            if (after >> state >> ppid && ppid == parent)
                found.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
        }
        if (found.size() < count)
            ::usleep(10000);
    }
    return found;
}

// Polls a hundred times for each second allowed. It works for processes that are not children of
// the test and so cannot be waited for by it.
bool ended_within_seconds(pid_t pid, int seconds)
{
    for (int tries = 0; tries < 100 * seconds; ++tries) {
        // Signal 0 sends nothing and only asks whether the process is there. One that has ended
        // but has not been waited for still counts as there, so this also needs its new parent to
        // collect it.
        if (::kill(pid, 0) != 0)
            return true;
        ::usleep(10000);
    }
    return false;
}

// An ending signal to -t's process passes on to the conversions it runs (here waiting
// for the writers of FIFOs), which it waits for before it ends by the signal; where it
// is killed outright, its conversions end too.
TEST_F(command_line, t_passes_an_ending_signal_on_to_its_conversions)
{
    // The first two can be caught and passed on. SIGKILL cannot, so with it the conversions have
    // to end without any help from the process that started them.
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        for (const char* fifo : {"f1.cpi", "f2.cpi"}) {
            fs::remove(fifo);
            // Opening a FIFO to read waits until someone opens it to write, and nobody does. The
            // conversions are thus certain to be still running when the signal comes, whatever the
            // machine's speed.
            ASSERT_EQ(::mkfifo(fifo, 0600), 0);
        }
        child_options options;
        options.arguments = {"-t", "rgb", "-s", "7x5", "-j", "2", "f1.cpi", "f2.cpi"};
        // Started as a child_process and not through run, because the test needs the process
        // number while the program is still running.
        child_process batch(RGBCONV_BINARY, options);
        const std::vector<pid_t> conversions = children_of(batch.pid(), 2);
        ASSERT_EQ(conversions.size(), 2u);
        ::usleep(100000);  // into their opens of the FIFOs
        ::kill(batch.pid(), signal);
        // Collects the output and waits for the process, so the checks below see its final state.
        const child_result result = batch.finish();
        // The -1 says that the process did not exit normally: it has to end by the signal and not
        // turn it into an exit status.
        EXPECT_EQ(result.exit_status, -1) << "ended by the signal";
        for (const pid_t conversion : conversions)
            EXPECT_TRUE(ended_within_seconds(conversion, 5)) << conversion;
        // A process killed outright has no chance to print, so the messages are checked for the
        // other two signals only.
        if (signal != SIGKILL) {
            EXPECT_EQ(result.err, "rgbconv: f1.cpi: the conversion ended by signal " + std::to_string(signal) +
                                      "\nrgbconv: f2.cpi: the conversion ended by signal " + std::to_string(signal) + "\n");
        }
        EXPECT_FALSE(fs::exists("f1.rgb"));
        EXPECT_FALSE(fs::exists("f2.rgb"));
    }
}
#endif

TEST_F(command_line, t_leaves_a_file_of_its_layout_and_refuses_what_it_cannot_do)
{
    write_bytes("a.bmp", layout_files(layout::bmp, test_picture(7, 5), 7, 5)[0]);
    // Read before the run, so that the comparison below shows the file untouched byte for byte.
    const bytes before = *read_bytes("a.bmp");
    const run_result same = run({"-t", "bmp", "a.bmp"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.err, "rgbconv: a.bmp is bmp already; it is left as it is\n");
    EXPECT_EQ(read_bytes("a.bmp"), before);
    // Four usage errors, checked by status alone: a layout that does not exist, no jobs at all, no
    // files after -t, and -o without -t.
    EXPECT_EQ(run({"-t", "gif", "a.bmp"}).status, 2);
    EXPECT_EQ(run({"-t", "rgb", "-j", "0", "a.bmp"}).status, 2);
    EXPECT_EQ(run({"-t", "rgb"}).status, 2);
    EXPECT_EQ(run({"-o", "out", "a.bmp", "b.rgb"}).status, 2);
}

// Shows that an extension's case does not matter, and that an input named in no layout is still
// taken when its content begins as a BMP or PPM file does.
TEST_F(command_line, names_layouts_in_any_case_and_a_bmp_or_ppm_by_its_first_bytes)
{
    write_bytes("IN.BMP", layout_files(layout::bmp, picture_7x5, 7, 5)[0]);
    write_bytes("noext", layout_files(layout::bmp, picture_7x5, 7, 5)[0]);
    write_bytes("photo.pnm", layout_files(layout::ppm, picture_7x5, 7, 5)[0]);
    write_bytes("pic.Cpi", layout_files(layout::cpi, picture_7x5, 7, 5)[0]);
    const std::vector<bytes> planes = layout_files(layout::planes, picture_7x5, 7, 5);
    write_bytes("P.R", planes[0]);
    write_bytes("P.G", planes[1]);
    write_bytes("P.B", planes[2]);
    // The order of the rows matters: the last one reads the e.rgb that the row before it wrote,
    // and the plane set below reads it once more.
    const struct {
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {{"IN.BMP", "a.rgb"}, "a.rgb"},
        {{"noext", "b.rgb"}, "b.rgb"},
        {{"photo.pnm", "c.rgb"}, "c.rgb"},
        {{"-s", "7x5", "pic.Cpi", "d.rgb"}, "d.rgb"},
        {{"-s", "7x5", "P.G", "e.rgb"}, "e.rgb"},
        {{"-s", "7x5", "e.rgb", "F.RGB"}, "F.RGB"},
    };
    for (const auto& c : cases) {
        // The input is the last argument but one, whether or not a size comes first.
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(read_bytes(c.output), picture_7x5);
    }
    // A plane set written in capitals is written in capitals.
    const run_result planes_out = run({"-s", "7x5", "e.rgb", "Q.B"});
    EXPECT_EQ(planes_out.status, 0) << planes_out.err;
    // The letters of "RGB" give the names Q.R, Q.G and Q.B. Naming just Q.B on the command line
    // has to produce all three.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(read_bytes(std::string("Q.") + "RGB"[k]), planes[k]);
    EXPECT_EQ(run({"--guess", "noext"}).out, "7x5 bmp  from its header\n");
    // An input that begins otherwise, and an output, need an extension.
    write_bytes("other", counting(105));
    EXPECT_EQ(run({"-s", "7x5", "other", "g.rgb"}).status, 2);
    EXPECT_EQ(run({"IN.BMP", "noext2"}).status, 2);
}

TEST_F(command_line, refuses_a_raw_input_of_the_wrong_length)
{
    // 10 bytes are wrong for 2 x 2, and as they are not a multiple of 3 no other size could be
    // suggested either.
    write_bytes("in.rgb", counting(10));
    const run_result result = run({"-s", "2x2", "in.rgb", "out.cpi"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "rgbconv: in.rgb: 10 bytes, but 2x2 needs 12; no size fits: the length is not a multiple of 3\n");
    EXPECT_FALSE(fs::exists("out.cpi"));
}

// ---- the size from the bytes: --guess, -s auto, and the sizes that fit a wrong length

constexpr int photo_width = 64, photo_height = 48;

// A picture like a photograph, written in `kind` as photo.*, or under `name`.
void write_photo(layout kind, const std::string& name = "")
{
    // 64 * 48 * 3 = 9216 bytes, the number that the expected messages are worked out from.
    // Changing the two constants means changing those messages too.
    const std::vector<bytes> files = layout_files(kind, smooth_picture(photo_width, photo_height), photo_width, photo_height);
    // Under a name of its own only the first file is written, which is the whole picture just for
    // a layout of one file; the callers pass a name with .cli and .rgb data only.
    if (name.empty())
        write_layout(kind, "photo", files);
    else
        write_bytes(name, files[0]);
}

struct guess_case {
    const char* title;
    std::vector<std::string> args;
    int status;
    std::string out_begins;  // the first line, or all of it; for a failure, nothing
    std::string err;         // all of it, or how it begins when err_ends says how it ends
    // Empty in the rows whose message is known in full. Where it is set, err and err_ends frame a
    // middle part, such as a list of sizes, that the test leaves open.
    std::string err_ends = {};
};

std::vector<guess_case> guess_cases()
{
    // The wrong sizes follow from the 9216 bytes. 32x48 needs 4608, half of them, so it could be 6
    // bytes a pixel or two pictures. 48x48 needs 6912: 9216 / 2304 pixels is 4 bytes each, 9216 /
    // 48 rows is 192 bytes a row, and 9216 - 6912 leaves 2304 for a header.
    return {
        {"pixel_interleave", {"--guess", "photo.cpi"}, 0, "64x48 cpi rgb24  likeliest, clearly\n", ""},
        {"line_interleave", {"--guess", "photo.cli"}, 0, "64x48 cli rgb24  likeliest, clearly\n", ""},
        {"planar", {"--guess", "photo.rgb"}, 0, "64x48 rgb rgb24  likeliest, clearly\n", ""},
        {"plane_files", {"--guess", "photo.g"}, 0, "64x48 planes rgb24  likeliest, clearly\n", ""},
        {"layout_unnamed", {"--guess", "line.raw"}, 0, "64x48 cli rgb24  likeliest, clearly\n", ""},
        {"layout_misnamed", {"--guess", "planar.cpi"}, 0, "64x48 cpi", "rgbconv: planar.cpi looks planar: rename it planar.rgb\n"},
        {"bmp", {"--guess", "photo.bmp"}, 0, "64x48 bmp  from its header\n", ""},
        {"ppm", {"--guess", "photo.ppm"}, 0, "64x48 ppm  from its header\n", ""},
        {"empty", {"--guess", "empty.rgb"}, 1, "", "rgbconv: empty.rgb: the file is empty: no size fits\n"},
        {"not_whole_pixels", {"--guess", "seven.raw"}, 1, "",
         "rgbconv: seven.raw: 7 bytes, not a multiple of 3: no size fits\n"},
        {"a_prime_of_pixels", {"--guess", "prime.cpi"}, 1, "",
         "rgbconv: prime.cpi: 21 bytes are 7 pixels, a prime number: no size fits but a line of 7 pixels\n"},
        {"planes_of_two_lengths", {"--guess", "odd.r"}, 1, "",
         "rgbconv: odd.g: 6 bytes, but odd.r has 4: plane files are of one length\n"},
        {"missing", {"--guess", "gone.rgb"}, 1, "", "rgbconv: gone.rgb: No such file or directory\n"},
        {"no_file", {"--guess"}, 2, "", "rgbconv: --guess needs a file, such as --guess photo.rgb\n" + try_help},
        {"two_files", {"--guess", "photo.cpi", "photo.rgb"}, 2, "",
         "rgbconv: --guess takes one file; 'photo.rgb' is one too many\n" + try_help},
        {"with_a_size", {"--guess", "-s", "64x48", "photo.cpi"}, 2, "",
         "rgbconv: --guess finds the size; give no -s with it\n" + try_help},
        // A conversion's raw input: the size it needs, and what its bytes say.
        {"size_too_wide", {"-s", "65x48", "photo.cpi", "out.bmp"}, 1, "",
         "rgbconv: photo.cpi: 9216 bytes, but 65x48 needs 9360; sizes that fit: 64x48, ", "\n"},
        {"size_too_wide_in_another_layout", {"-s", "65x48", "planar.cpi", "out.bmp"}, 1, "",
         "rgbconv: planar.cpi: 9216 bytes, but 65x48 needs 9360; sizes that fit: ",
         "; it looks planar, of 64x48: rename it planar.rgb\n"},
        {"size_of_six_bytes_a_pixel", {"-s", "32x48", "photo.cpi", "out.bmp"}, 1, "",
         "rgbconv: photo.cpi: 9216 bytes, but 32x48 needs 4608; 6 bytes a pixel: -f rgb48le?; 2 pictures of 32x48: --frame 0 or 1?\n",
         "\n"},
        {"size_of_four_bytes_a_pixel", {"-s", "48x48", "photo.cpi", "out.bmp"}, 1, "",
         "rgbconv: photo.cpi: 9216 bytes, but 48x48 needs 6912; 4 bytes a pixel: -f rgba, bgra, argb or abgr?; "
         "rows of 192 bytes: --stride 192?; 2304 bytes more: a header? --offset 2304\n", "\n"},
        {"size_missing", {"photo.cpi", "out.bmp"}, 2, "",
         "rgbconv: photo.cpi: a raw file holds no size; give it with -s WIDTHxHEIGHT (try -s 64x48)\n" + try_help},
        {"size_auto_of_a_flat_picture", {"-s", "auto", "flat.rgb", "out.bmp"}, 1, "",
         "rgbconv: flat.rgb: its bytes cannot tell the size; sizes that fit: ", "; give one with -s\n"},
        {"size_auto_of_a_tiny_picture", {"-s", "auto", "tiny.cpi", "out.bmp"}, 1, "",
         "rgbconv: tiny.cpi: its bytes cannot tell the size: its 35 pixels are too few; sizes that fit: ", "; give one with -s\n"},
        {"size_auto_of_a_file_named_in_no_layout_that_is_flat", {"-s", "auto", "flat.raw", "out.bmp"}, 1, "",
         "rgbconv: flat.raw: its bytes cannot tell the size; sizes that fit: ", "; give one with -s\n"},
    };
}

// Shows the title in GoogleTest's messages, as for the refusals.
void PrintTo(const guess_case& c, std::ostream* os)
{
    *os << c.title;
}

class guessing : public in_scratch_directory, public ::testing::WithParamInterface<guess_case> {};

TEST_P(guessing, prints_the_likeliest_sizes_or_the_reason)
{
    const guess_case& c = GetParam();
    for (const layout kind : all_layouts)
        write_photo(kind);
    write_photo(layout::cli, "line.raw");
    // Planar bytes under a name that says .cpi, for the rows in which the name and the content
    // contradict each other.
    write_photo(layout::rgb, "planar.cpi");
    write_bytes("tiny.cpi", layout_files(layout::cpi, smooth_picture(7, 5), 7, 5)[0]);
    // One value throughout: many sizes fit the length, and no row or column differs from another
    // to favour one of them. The same bytes are written under .raw, where the layout is unknown
    // too.
    write_bytes("flat.rgb", bytes(3 * photo_width * photo_height, 90));
    write_bytes("flat.raw", bytes(3 * photo_width * photo_height, 90));
    write_bytes("empty.rgb", {});
    write_bytes("seven.raw", counting(7));
    // 21 bytes are 7 whole pixels, but 7 is prime, so no rectangle is left besides a single line.
    write_bytes("prime.cpi", counting(21));
    write_bytes("odd.r", counting(4));
    // Longer than its two neighbours. The test names odd.r, so the message about odd.g shows that
    // the other planes are looked up and compared.
    write_bytes("odd.g", counting(6));
    write_bytes("odd.b", counting(4));
    const run_result result = run(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    // An empty out_begins matches any output, so the failures need the separate check below that
    // nothing was printed.
    EXPECT_TRUE(result.out.starts_with(c.out_begins)) << result.out;
    if (c.status != 0) {
        EXPECT_EQ(result.out, "");
    }
    if (c.err_ends.empty()) {
        EXPECT_EQ(result.err, c.err);
    } else {
        // Both ends are tested in one condition, and the whole message is printed if either does
        // not match.
        EXPECT_TRUE(result.err.starts_with(c.err) && result.err.ends_with(c.err_ends)) << result.err;
    }
    EXPECT_FALSE(fs::exists("out.bmp"));
    // Holds for the rows whose expected first line ends in "clearly", where the program prints
    // five lines.
    if (c.status == 0 && c.out_begins.ends_with("clearly\n")) {
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 5) << "at most five candidates";
    }
}

INSTANTIATE_TEST_SUITE_P(command_lines, guessing, ::testing::ValuesIn(guess_cases()),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(command_line, says_when_the_bytes_cannot_tell_the_size)
{
    write_bytes("flat.rgb", bytes(3 * photo_width * photo_height, 90));
    const run_result result = run({"--guess", "flat.rgb"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string first_line = result.out.substr(0, result.out.find('\n') + 1);
    // 64 x 48 and 48 x 64 are equally square, so either may come first. The loop checks the full
    // line for whichever did, and the last check makes sure that it was one of them.
    for (const char* size : {"64x48 rgb rgb24", "48x64 rgb rgb24"}) {  // the squarest of the sizes that fit
        if (first_line.starts_with(size)) {
            EXPECT_EQ(first_line, std::string(size) +
                                      "  fits; the bytes cannot tell the size: the picture is flat, striped, noise "
                                      "or one line\n");
        }
    }
    EXPECT_TRUE(first_line.starts_with("64x48 rgb rgb24") || first_line.starts_with("48x64 rgb rgb24")) << result.out;
}

// A picture of fewer than 1000 pixels is told that its size is why the guess cannot tell.
TEST_F(command_line, says_a_tiny_picture_is_too_small_to_tell)
{
    // 7 * 5 = 35 pixels. The picture is as smooth as the larger one, so the reason given has to be
    // its size and not its content.
    write_bytes("tiny.cpi", layout_files(layout::cpi, smooth_picture(7, 5), 7, 5)[0]);
    const run_result result = run({"--guess", "tiny.cpi"});
    EXPECT_EQ(result.status, 0);
    const std::string first_line = result.out.substr(0, result.out.find('\n') + 1);
    EXPECT_TRUE(first_line.ends_with(" cpi rgb24  fits; the bytes cannot tell the size: 35 pixels are too few\n")) << result.out;
}

// A guess reads a few MiB however large the file: a sparse one of 2 GiB, and one of
// more pixels than are guessed.
TEST_F(command_line, guesses_a_sparse_file_of_2_GiB_from_a_few_MiB)
{
    write_bytes("sparse.rgb", {});
    // Growing the file this way stores no data on a file system with sparse files. The size is the
    // largest multiple of 3 up to the limit of 2147483647, so it must still be accepted.
    fs::resize_file("sparse.rgb", 2147483646);  // 715827882 pixels: 2 * 3 * 7 * 11 * 31 * 151 * 331
    const run_result result = run({"--guess", "sparse.rgb"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("fits; the bytes cannot tell the size"), std::string::npos) << result.out;
    // Past the largest picture converted, no size is listed that -s would refuse.
    fs::resize_file("sparse.rgb", 3000000000);
    // Listing the sizes and converting with the found one have to refuse such a file in the same
    // words.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--guess", "sparse.rgb"}, {"-s", "auto", "sparse.rgb", "out.cpi"}}) {
        const run_result large = run(args);
        EXPECT_EQ(large.status, 1);
        EXPECT_EQ(large.out, "");
        EXPECT_EQ(large.err, "rgbconv: sparse.rgb: 3000000000 bytes: every size that fits holds 3000000000 bytes, at "
                             "most 2147483647 are converted\n");
    }
    // 2^40 + 1 pixels, far past what 32 bits can count; times 3 that is the 3298534883331 bytes in
    // the message. A count cut to 32 bits would show here.
    fs::resize_file("sparse.rgb", 3 * ((std::uint64_t{1} << 40) + 1));
    EXPECT_EQ(run({"--guess", "sparse.rgb"}).err,
              "rgbconv: sparse.rgb: 3298534883331 bytes: every size that fits holds 3298534883331 bytes, at most "
              "2147483647 are converted\n");
}

// 48x64 and 64x48 both need 9216 bytes, so the length cannot decide between them. The size given
// is used all the same, with a warning on standard error and status 0: the user's word counts for
// more than the guess.
TEST_F(command_line, warns_of_a_size_or_layout_far_likelier_and_converts)
{
    write_photo(layout::cpi);
    write_photo(layout::rgb, "planar.cpi");
    struct {
        std::vector<std::string> args;
        std::string err;
    } const cases[] = {
        {{"-s", "48x64", "photo.cpi", "out.rgb"}, "rgbconv: photo.cpi: 48x64 fits, but 64x48 looks far likelier\n"},
        {{"-s", "64x48", "planar.cpi", "out.rgb"}, "rgbconv: planar.cpi looks planar: rename it planar.rgb\n"},
        {{"-s", "48x64", "planar.cpi", "out.rgb"},
         "rgbconv: planar.cpi: 48x64 fits, but 64x48 looks far likelier, planar: rename it planar.rgb\n"},
        {{"-s", "64x48", "photo.cpi", "out.rgb"}, ""},
    };
    for (const auto& c : cases) {
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(fs::exists("out.rgb"));
        // Removed so that the next case has to write the file itself.
        fs::remove("out.rgb");
    }
}

// The expected BMP files are built from the picture and its known size, so each match shows that
// the size found, and for line.raw the layout too, was the right one.
TEST_F(command_line, converts_with_the_size_its_input_shows)
{
    const bytes planar = smooth_picture(photo_width, photo_height);
    for (const layout kind : {layout::rgb, layout::planes, layout::cpi, layout::cli}) {
        write_photo(kind);
        const run_result result = run({"-s", "auto", file_argument(kind, "photo"), "out.bmp"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_bytes("out.bmp"), layout_files(layout::bmp, planar, photo_width, photo_height)[0])
            << layout_title(kind);
    }
    // A file named in no layout is taken in the layout its bytes show, as --guess names it.
    write_photo(layout::cli, "line.raw");
    const run_result unnamed = run({"-s", "auto", "line.raw", "out.bmp"});
    EXPECT_EQ(unnamed.status, 0) << unnamed.err;
    EXPECT_EQ(unnamed.err, "");
    EXPECT_EQ(read_bytes("out.bmp"), layout_files(layout::bmp, planar, photo_width, photo_height)[0]);
    write_photo(layout::bmp);
    EXPECT_EQ(run({"-s", "auto", "photo.bmp", "out.rgb"}).status, 0);  // a BMP file's size is its header's
    EXPECT_EQ(read_bytes("out.rgb"), planar);
}

// A dump of four bytes a pixel, its alpha 255: --guess names its format, and -s auto
// converts it in that format.
TEST_F(command_line, finds_the_sample_format_of_a_dump_and_converts_in_it)
{
    const bytes planar = smooth_picture(photo_width, photo_height);
    // The distance between the planes, which the loop below uses to gather one red, one green and
    // one blue byte and add the alpha.
    const std::size_t pixels = photo_width * photo_height;
    bytes rgba;
    for (std::size_t i = 0; i < pixels; ++i)
        rgba.insert(rgba.end(), {planar[i], planar[pixels + i], planar[2 * pixels + i], 255});
    write_bytes("dump.raw", rgba);
    const run_result guessed = run({"--guess", "dump.raw"});
    EXPECT_EQ(guessed.status, 0) << guessed.err;
    // The second line belongs to the result: exchanging red and blue leaves the structure of the
    // picture as it is, so the program has to name bgra as well and say that it cannot tell.
    EXPECT_TRUE(guessed.out.starts_with("64x48 cpi rgba  likeliest, clearly\n"
                                        "64x48 cpi bgra  the same, red and blue swapped: the bytes cannot tell them apart\n"))
        << guessed.out;
    const run_result converted = run({"-s", "auto", "dump.raw", "out.bmp"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    // The expected file is made from the three colour planes alone, so the alpha must not reach
    // the output.
    EXPECT_EQ(read_bytes("out.bmp"), layout_files(layout::bmp, planar, photo_width, photo_height)[0]);
}

TEST_F(command_line, takes_names_that_begin_with_a_dash_after_two_dashes)
{
    write_bytes("-in.rgb", counting(12));
    const run_result result = run({"-s", "2x2", "--", "-in.rgb", "-out.cli"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The input counts from 1: red is 1 to 4, green 5 to 8, blue 9 to 12. Line by line, the first
    // row is 1 2, 5 6, 9 10, and the second 3 4, 7 8, 11 12.
    EXPECT_EQ(read_bytes("-out.cli"), (bytes{1, 2, 5, 6, 9, 10, 3, 4, 7, 8, 11, 12}));
}

TEST_F(command_line, converts_a_file_into_itself)
{
    // The output is written beside its target and renamed over it, so the input is read
    // whole before it is replaced.
    write_layout(layout::bmp, "pic", layout_files(layout::bmp, picture_7x5, 7, 5));
    bytes padded = read_bytes("pic.bmp").value();
    // Without these bytes the output would equal the input, and a program that did nothing would
    // pass.
    padded.resize(padded.size() + 8, 0xee);  // bytes after the pixels, which a rewrite drops
    write_bytes("pic.bmp", padded);
    const run_result result = run({"pic.bmp", "pic.bmp"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_bytes("pic.bmp"), layout_files(layout::bmp, picture_7x5, 7, 5)[0]);
}

TEST_F(command_line, gives_its_help_and_version_on_standard_output)
{
    // In the last list -h comes after a size and without any files: help is given where the same
    // line without -h would be a usage error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"-s", "2x2", "-h"}}) {
        const run_result help = run(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(help.out.starts_with("Usage: rgbconv\n  or:  rgbconv [-s WIDTHxHEIGHT|auto] [-f FORMAT] [-F FORMAT] INPUT OUTPUT\n"
                                         "  or:  rgbconv --guess [--show] FILE\n"
                                         "  or:  rgbconv --show [-s WIDTHxHEIGHT|auto] FILE\n"))
            << help.out;
        // Walks through the help from newline to newline, start being the first character of a
        // line and end its newline.
        for (std::size_t end = 0, start = 0; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LT(end - start, 80u) << "a line of the help fills a terminal's width";
        for (const char* text : {"NAME.rgb", "NAME.r NAME.g NAME.b", "NAME.cpi", "NAME.cli", "NAME.bmp", "--size",
                                 "--version", "| rgbconv", "rgbconv -s 640x480 photo.cpi photo.bmp", "--guess",
                                 "-s auto", "--show"})
            EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // RGBCONV_VERSION has to be a string literal, as the compiler joins it with its neighbours
    // into one.
    EXPECT_EQ(version.out, "rgbconv " RGBCONV_VERSION "\n");
}

TEST_F(command_line, reads_options_anywhere_with_their_values_attached_or_not)
{
    write_bytes("in.rgb", counting(12));
    fs::create_directory("out");
    // POSIXLY_CORRECT would end the options at the first operand for getopt's default order.
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // The three runs come between setting and removing the variable, and the checks only after it,
    // so a failed check cannot leave the variable set for later tests.
    const run_result after = run({"in.rgb", "after.cli", "-s", "2x2"});
    // Four values attached to their options, on both sides of the operand. With -t the output's
    // name comes from the input's and the folder: out/in.cpi.
    const run_result attached = run({"-tcpi", "in.rgb", "-s2x2", "-oout", "-j1"});
    const run_result long_after = run({"in.rgb", "--size", "2x2", "long.cli"});
    ::unsetenv("POSIXLY_CORRECT");
    for (const run_result& result : {after, attached, long_after}) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
    }
    const bytes line_interleaved = {1, 2, 5, 6, 9, 10, 3, 4, 7, 8, 11, 12};
    EXPECT_EQ(read_bytes("after.cli"), line_interleaved);
    EXPECT_EQ(read_bytes("long.cli"), line_interleaved);
    // Pixel by pixel, each takes one byte from each plane of 1 to 12: the first pixel is 1, 5 and
    // 9.
    EXPECT_EQ(read_bytes("out/in.cpi"), (bytes{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}));
}

#ifndef RGBCONV_END_TO_END
// Matters only in this build, where many command lines share one process and any state that the
// option parser keeps; a child process starts with none.
TEST_F(command_line, reads_each_command_line_afresh_after_one_left_half_read)
{
    // "-hs" is refused at its first letter, and "--" ends the options: neither is
    // remembered by the next command line of the same process.
    for (const std::vector<std::string>& before : {std::vector<std::string>{"-hs"}, {"--", "-x"}, {"-s"}}) {
        SCOPED_TRACE(before.front());
        // Each of the three is a usage error that ends at a different point: inside an argument,
        // after the end of the options, and at an option whose value is absent.
        EXPECT_EQ(run(before).status, 2);
        const run_result version = run({"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "rgbconv " RGBCONV_VERSION "\n");
        EXPECT_EQ(run({"-s"}).err, "rgbconv: option '-s' needs a size, such as -s 640x480\n" + try_help);
    }
}

// ---- the table of options, the help and the manual page

// An option as it is typed: "-s WIDTHxHEIGHT" and "--size=WIDTHxHEIGHT", "--guess FILE".
std::vector<std::string> typed_forms(const command_option& option)
{
    // Both forms of an option, where it has them: a value follows a short name after a space and a
    // long name after an equals sign. An operand is added to the long form only, after a space,
    // and only if there is no value.
    std::vector<std::string> forms;
    if (option.short_name != 0)
        forms.push_back(std::string("-") + option.short_name + (option.value ? std::string(" ") + option.value : ""));
    if (option.long_name)
        forms.push_back(std::string("--") + option.long_name +
                        (option.value ? std::string("=") + option.value : option.operand ? std::string(" ") + option.operand : ""));
    return forms;
}

// Whether `text` holds `form` as words of their own: "-s WIDTHxHEIGHT" in
// "[-s WIDTHxHEIGHT|auto]", but "-s" not in "--size" nor "-h" in "-hs".
bool holds_form(const std::string& text, const std::string& form)
{
    // Goes through each place where form occurs, since an early one inside a longer word must not
    // hide a later one that stands alone.
    for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
        const std::size_t end = at + form.size();
        // Before the form there must be the start of the text, a space or an opening bracket. In
        // "--size" the "-s" follows a dash and is passed over; in "-hs" the "-h" is followed by an
        // s, which is not among the characters allowed after it.
        if ((at == 0 || std::string_view(" [(").find(text[at - 1]) != std::string_view::npos) &&
            (end == text.size() || std::string_view(" ,.|])\n").find(text[end]) != std::string_view::npos))
            return true;
    }
    return false;
}

// The words of a manual page's source as roff sets them, enough to find the options in
// them: a request's name dropped, the words of a font-alternating request (.BR, .IR, ...)
// run together, the escapes of a dash and of a font change read.
std::string manual_page_words(std::istream& source)
{
    std::string text, line;
    while (std::getline(source, line)) {
        if (line.starts_with('.')) {
            // A request without arguments has no space; the line's length then stands in for it,
            // which leaves the loop below nothing to read.
            const std::size_t space = std::min(line.find(' '), line.size());
            const std::string request = line.substr(1, space - 1);
            const bool fonts = request.find_first_not_of("BIR") == std::string::npos;
            std::string words;
            bool quoted = false;
            for (std::size_t i = space; i < line.size(); ++i) {
                if (line[i] == '"')
                    quoted = !quoted;
                else if (line[i] != ' ' || quoted || request.size() == 1)
                    words += line[i];
            }
            line = fonts ? words : "";
        }
        for (const auto& [escape, plain] : {std::pair{"\\-", "-"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""},
                                            {"\\fP", ""}, {"\\ ", " "}})
            for (std::size_t at; (at = line.find(escape)) != std::string::npos;)
                line.replace(at, std::string_view(escape).size(), plain);
        // Lines are joined by a space, as roff fills them, so a form that the source breaks across
        // two lines is still found.
        text += line + " ";
    }
    return text;
}

// Goes from the program's own table of options to the two texts, so an option added to the table
// without a mention in both makes this fail.
TEST(options, appear_in_the_help_and_the_manual_page_with_the_names_of_their_values)
{
    std::ifstream page(RGBCONV_MANUAL_PAGE);
    ASSERT_TRUE(page) << RGBCONV_MANUAL_PAGE;
    const std::string manual = manual_page_words(page);
    std::ostringstream help, err;
    ASSERT_EQ(run_command_line({"--help"}, help, err), 0);
    // Keeps the loops below from passing because the table is empty or nearly so.
    ASSERT_GE(command_options().size(), 8u);
    for (const command_option& option : command_options())
        for (const std::string& form : typed_forms(option)) {
            EXPECT_TRUE(holds_form(help.str(), form)) << form << " is not in --help";
            EXPECT_TRUE(holds_form(manual, form)) << form << " is not in the manual page";
        }
    // The words read as a reader sees them, and no option found where it is not.
    EXPECT_TRUE(holds_form(manual, "-s WIDTHxHEIGHT, --size=WIDTHxHEIGHT")) << manual;
    // These two must not be found. They guard the check itself: a holds_form that said yes to
    // everything would pass the loops above.
    EXPECT_FALSE(holds_form(manual, "--size FILE"));
    EXPECT_FALSE(holds_form(help.str(), "-h, --size"));
}

TEST(options, make_the_lines_of_the_help_that_describe_them)
{
    std::ostringstream help, err;
    ASSERT_EQ(run_command_line({"--help"}, help, err), 0);
    // The block as a reader sees it, including the order of the options and the column in which
    // the descriptions start. Any change to an option's description has to be made here as well.
    const std::string lines =
        "  -s, --size=WIDTHxHEIGHT  the image size in pixels, such as 640x480; or auto:\n"
        "                           the size that the input's bytes show, if they show\n"
        "                           one clearly, with -f, --offset, --stride and --frame\n"
        "                           taken as given\n"
        "      --guess FILE         list the sizes, layouts and sample formats that fit\n"
        "                           a raw FILE, likeliest first (the layout of a\n"
        "                           NAME.raw too), with the row stride, header offset\n"
        "                           and frames its bytes show, of those that agree with\n"
        "                           -f, --offset, --stride and --frame where given; the\n"
        "                           first says \"likeliest, clearly\" where -s auto takes\n"
        "                           it; with --show, draw the first three\n"
        "      --show FILE          draw the picture at the terminal, scaled down to its\n"
        "                           width (COLUMNS) and height (LINES), in 24-bit colour\n"
        "                           where COLORTERM says truecolor, else in 256 colours,\n"
        "                           or in shades of characters where NO_COLOR is set or\n"
        "                           TERM is dumb\n"
        "  -t LAYOUT                convert each FILE to LAYOUT (rgb, planes, cpi, cli,\n"
        "                           bmp, ppm, png, pgm, pam), beside it or in DIR (-o),\n"
        "                           its base name kept; N at a time (-j, all processors\n"
        "                           by default)\n"
        "      --compression=N      how a PNG output is deflated: 0 stored, 1 fastest, 2\n"
        "                           (the default) runs alone, 3 to 9 a search for\n"
        "                           repeats as well, for drawings\n"
        "      --offset=BYTES       a raw input's header: BYTES skipped before its\n"
        "                           picture\n"
        "      --stride=BYTES       a raw input's rows are BYTES apart, the padding\n"
        "                           after each ignored (each plane's rows in .rgb and\n"
        "                           the plane files, each line of a .cli row); at least\n"
        "                           a row\n"
        "      --frame=N            read picture N, from 0, of a raw input that holds\n"
        "                           several of the size back to back\n"
        "  -f, --format=FORMAT      how a raw input's samples lie in each pixel (rgb24\n"
        "                           unless given; the formats are listed below)\n"
        "  -F, --output-format=FORMAT  how a raw output's samples lie in each pixel\n"
        "                           (rgb24 unless given)\n"
        "  -h, --help               show this help and exit\n"
        "      --version            show the version and exit\n";
    // The block must have an empty line before it and one after it, so an extra option at either
    // end fails too and not only a changed line.
    EXPECT_NE(help.str().find("\n\n" + lines + "\n"), std::string::npos) << help.str();
}

TEST_F(command_line, fails_when_its_help_cannot_be_written)
{
    // A stream without a buffer is in a failed state from the start, which stands for a standard
    // output that cannot be written to.
    std::ostream out(nullptr);  // every write fails
    std::ostringstream err;
    // Help that nobody received does not count as given: the status is 1, and the reason goes to
    // standard error, which still works.
    EXPECT_EQ(run_command_line({"--help"}, out, err), 1);
    EXPECT_EQ(err.str(), "rgbconv: standard output: it could not be written\n");
}
#endif

}  // namespace
}  // namespace rgbconv::test
