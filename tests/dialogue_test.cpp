// The menu dialogue on given input: transcript, exit status and the files on disk.
// Built twice: in-process over string streams, and against the built program on
// piped standard input (RGBCONV_END_TO_END), with the same table of sessions.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "layout_formulas.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

#ifdef RGBCONV_END_TO_END
#include "child_process.hpp"
#else
#include "menu/menu.hpp"
#endif

namespace rgbconv::test {
namespace {

// A file by its name in the scratch directory. Used both for the files laid down before a run and
// for those checked after it, and the two uses read an empty optional differently: afterwards it
// asks for absence, beforehand it is not allowed.
struct file_state {
    std::string name;
    // An empty file is bytes{}, not an empty optional: zero-size sessions expect planes that exist
    // with no bytes, failing ones expect no file at all.
    std::optional<bytes> content;  // nothing: the file must not exist
};

// One row of the table, filled by position in sessions(), so the order of the fields matters:
// input, transcript and errors are all strings, and swapping two of them would still compile.
struct session {
    // Becomes part of the GoogleTest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* title;
    std::vector<file_state> before;
    // Everything the user types, given at once. Answers are words parted by spaces or newlines, so
    // "1 lena 2 2 0" is row, name, width, height, then exit. Line ends matter only where a bad
    // answer drops the rest of its line. The text may hold a NUL byte, in which case the string
    // needs an explicit length.
    std::string input;
    // Standard output in full. asked(n) already begins with the menu, so a session that runs one
    // row and leaves is asked(n) + menu + bye. When input runs out, a bare newline stands where
    // the next answer or the farewell would be.
    std::string transcript;
    std::string errors;  // on standard error: the reasons of its failures, its warnings
    // 1 as soon as anything in the session failed, even if a later 0 leaves normally, or if input
    // ends in the middle of a row. Warnings about a short or long input leave it 0, and so does
    // input that ends at the menu with no earlier failure.
    int exit_status;
    // Files not listed here are not checked, so an empty list says nothing about the disk.
    std::vector<file_state> after;
};

// The 2 x 2 example: red plane 1 2 3 4, green 5 6 7 8, blue 9 10 11 12.
const bytes planar_2x2 = counting(12);
// The planar file is the three planes one after the other, 4 bytes each for 2 x 2, so these are
// its first, second and third groups of four.
const bytes red_2x2 = {1, 2, 3, 4};
const bytes green_2x2 = {5, 6, 7, 8};
const bytes blue_2x2 = {9, 10, 11, 12};
// The longest base name accepted; the session that uses it adds an extension, making a file name
// of 127 characters.
const std::string a123(123, 'a');
// The headers of the BMP files of 0 x 2147483647 and 2147483647 x 0 pixels.
const bytes empty_bmp = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0,
                         0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The same header as above with the width and height fields exchanged. With no pixels the file is
// the 54 header bytes alone, however large the other dimension is.
const bytes empty_bmp_wide = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F,
                              0, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// One character past the limit. The expected message quotes only the first 40 characters, followed
// by "...".
const std::string a124(124, 'a');

// Shared tail of the messages for a size that is not a number or is negative. It ends the line, so
// nothing may be added after it.
const std::string advice = "type the width and the height as two numbers, such as 640 480\n";
// The reason for a choice that is a number but has no row. It takes text, so the sign of -1 is
// kept. Such a choice leaves the rest of its line to be read: "9 0" reports 9 and then exits.
std::string not_on_menu(const std::string& number)
{
    return "rgbconv: " + number + " is not on the menu: choose a number from 0 to 8\n";
}
// The reason for a choice that is not a number as a whole: "12abc" is quoted entire rather than
// read as 12, and 99999999999 counts as one too because it does not fit 32 bits. Unlike a number
// off the menu, it drops the rest of the line, so "1e3 0" needs a 0 on the next line to exit.
std::string not_a_number(const std::string& word)
{
    return "rgbconv: '" + word + "' is not a number: choose one from 0 to 8\n";
}


// Builds the table that both builds run. Each session must end with a choice of 0 or with the end
// of input, and its transcript must account for every menu shown on the way.
std::vector<session> sessions()
{
    // The size limit is on bytes, three per pixel: 1 x 715827883 needs 2147483649, just over
    // 2147483647, while one row fewer would fit. 65536 x 65536 needs 12884901888, which would wrap
    // to 0 in 32 bits, and the largest pair passes the signed 64-bit range, so the exact figures
    // in the messages also test the arithmetic. A negative size is reported only after both
    // numbers are read. The hint to drop an extension is expected only when the file as typed
    // exists: "lena.rgb" gets it with that file on disk and not without.
    return {
        {"exit_at_once", {}, "0\n", menu + bye, "", 0, {}},
        {"numbers_outside_the_menu", {}, "9 -1 100 0\n",
         menu + not_defined + menu + not_defined + menu + not_defined + menu + bye, not_on_menu("9") + not_on_menu("-1") + not_on_menu("100"), 1, {}},
        {"row_1_splits_the_planes", {{"lena.rgb", planar_2x2}}, "1\nlena\n2 2\n0\n", asked(1) + menu + bye, "", 0,
         {{"lena.r", red_2x2}, {"lena.g", green_2x2}, {"lena.b", blue_2x2}}},
        {"row_5_joins_the_planes", {{"lena.r", red_2x2}, {"lena.g", green_2x2}, {"lena.b", blue_2x2}},
         "5\nlena\n2\n2\n0\n", asked(5) + menu + bye, "", 0, {{"lena.rgb", planar_2x2}}},
        {"answers_typed_ahead_on_one_line", {{"lena.rgb", planar_2x2}}, "1 lena 2 2 0", asked(1) + menu + bye, "", 0,
         {{"lena.r", red_2x2}, {"lena.g", green_2x2}, {"lena.b", blue_2x2}}},
        {"signs_and_leading_zeros_are_numbers", {{"lena.rgb", planar_2x2}}, "+1 lena +2 02\n-0\n",
         asked(1) + menu + bye, "", 0, {{"lena.r", red_2x2}}},

        // A choice that is not a number drops the rest of its line, the row never runs.
        {"choice_with_letters", {{"lena.rgb", planar_2x2}}, "12abc 1 lena 2 2\n0\n",
         menu + not_defined + menu + bye, not_a_number("12abc"), 1, {{"lena.r", std::nullopt}}},
        {"choice_with_comma", {}, "4, lena\n0\n", menu + not_defined + menu + bye, not_a_number("4,"), 1, {}},
        {"choice_in_exponent_form", {}, "1e3 0\n0\n", menu + not_defined + menu + bye, not_a_number("1e3"), 1, {}},
        {"choice_in_hexadecimal", {}, "0x10\n0\n", menu + not_defined + menu + bye, not_a_number("0x10"), 1, {}},
        {"choice_beyond_32_bits", {}, "99999999999 0\n0\n", menu + not_defined + menu + bye, not_a_number("99999999999"), 1, {}},
        {"choice_as_lone_sign", {}, "-\n0\n", menu + not_defined + menu + bye, not_a_number("-"), 1, {}},
        {"number_outside_the_menu_drops_nothing", {}, "9 0\n", menu + not_defined + menu + bye, not_on_menu("9"), 1, {}},

        // Sizes.
        {"width_not_a_number", {{"lena.rgb", planar_2x2}}, "1 lena x 2 0\n0\n", asked(1) + size_error + menu + bye, "rgbconv: 'x' is not a whole number: " + advice, 1,
         {{"lena.r", std::nullopt}}},
        {"height_not_a_number", {{"lena.rgb", planar_2x2}}, "1 lena 2 2x 0\n0\n", asked(1) + size_error + menu + bye, "rgbconv: '2x' is not a whole number: " + advice,
         1, {{"lena.r", std::nullopt}}},
        {"negative_width", {{"lena.rgb", planar_2x2}}, "1 lena -1 2 0\n", asked(1) + size_error + menu + bye, "rgbconv: -1 x 2: a width or height cannot be negative; " + advice, 1,
         {{"lena.r", std::nullopt}}},
        {"negative_height", {}, "1 lena 2 -2 0\n", asked(1) + size_error + menu + bye, "rgbconv: 2 x -2: a width or height cannot be negative; " + advice, 1, {}},
        {"size_past_32_bits", {}, "1 lena 65536 65536 0\n", asked(1) + size_error + menu + bye, "rgbconv: 65536 x 65536 is too large: it holds 12884901888 bytes, at most 2147483647 are converted\n", 1, {}},
        {"size_one_past_the_limit", {}, "1 lena 1 715827883 0\n", asked(1) + size_error + menu + bye, "rgbconv: 1 x 715827883 is too large: it holds 2147483649 bytes, at most 2147483647 are converted\n", 1, {}},
        {"size_past_64_bits", {}, "1 x 2147483647 2147483647 0\n", asked(1) + size_error + menu + bye, "rgbconv: 2147483647 x 2147483647 is too large: it holds 13835058042397261827 bytes, at most 2147483647 are converted\n", 1, {}},
        {"zero_size_writes_empty_planes", {{"lena.rgb", bytes{}}}, "1 lena 0 5 0\n", asked(1) + menu + bye, "", 0,
         {{"lena.r", bytes{}}, {"lena.g", bytes{}}, {"lena.b", bytes{}}}},
        {"zero_size_still_needs_the_input", {}, "1 lena 5 0 0\n", asked(1) + access_error + menu + bye, "rgbconv: lena.rgb: No such file or directory\n", 1,
         {{"lena.r", std::nullopt}}},

        // An empty image of the greatest height or width finishes at once, in every row.
        {"row_1_empty_image_of_the_greatest_height", {{"z.rgb", bytes{}}}, "1 z 0 2147483647 0\n", asked(1) + menu + bye, "", 0,
         {{"z.r", bytes{}}, {"z.g", bytes{}}, {"z.b", bytes{}}}},
        {"row_2_empty_image_of_the_greatest_height", {{"z.rgb", bytes{}}}, "2 z 0 2147483647 0\n", asked(2) + menu + bye, "", 0,
         {{"z.cpi", bytes{}}}},
        {"row_3_empty_image_of_the_greatest_height", {{"z.rgb", bytes{}}}, "3 z 0 2147483647 0\n", asked(3) + menu + bye, "", 0,
         {{"z.cli", bytes{}}}},
        {"row_4_empty_image_of_the_greatest_height", {{"z.rgb", bytes{}}}, "4 z 0 2147483647 0\n", asked(4) + menu + bye, "", 0,
         {{"z.bmp", empty_bmp}}},
        {"row_4_empty_image_of_the_greatest_width", {{"z.rgb", bytes{}}}, "4 z 2147483647 0 0\n", asked(4) + menu + bye, "", 0,
         {{"z.bmp", empty_bmp_wide}}},
        {"row_5_empty_image_of_the_greatest_height", {{"z.r", bytes{}}, {"z.g", bytes{}}, {"z.b", bytes{}}},
         "5 z 0 2147483647 0\n", asked(5) + menu + bye, "", 0, {{"z.rgb", bytes{}}}},
        {"row_6_empty_image_of_the_greatest_height", {{"z.cpi", bytes{}}}, "6 z 0 2147483647 0\n", asked(6) + menu + bye, "", 0,
         {{"z.rgb", bytes{}}}},
        {"row_7_empty_image_of_the_greatest_height", {{"z.cli", bytes{}}}, "7 z 0 2147483647 0\n", asked(7) + menu + bye, "", 0,
         {{"z.rgb", bytes{}}}},
        {"row_8_empty_image_of_the_greatest_height", {{"z.bmp", empty_bmp}}, "8 z 0 2147483647 0\n", asked(8) + menu + bye, "", 0,
         {{"z.rgb", bytes{}}}},

        // Names.
        {"name_of_123_characters", {{a123 + ".rgb", planar_2x2}}, "1 " + a123 + " 2 2 0\n", asked(1) + menu + bye, "", 0,
         {{a123 + ".b", blue_2x2}}},
        {"name_of_124_characters", {}, "1 " + a124 + " 2 2 0\n0\n",
         menu + rows[1].name_prompt + name_too_long + menu + bye, "rgbconv: '" + std::string(40, 'a') + "...' has 124 characters; a base name has at most 123\n", 1, {}},

        // End of input.
        {"input_ends_at_the_choice", {}, "", menu + "\n", "", 0, {}},
        {"input_ends_at_the_name", {}, "1\n", menu + rows[1].name_prompt + "\n", "", 1, {}},
        {"input_ends_at_the_height", {{"lena.rgb", planar_2x2}}, "1 lena 2", asked(1) + "\n", "", 1,
         {{"lena.r", std::nullopt}}},
        {"input_ends_after_a_failure", {}, "9", menu + not_defined + menu + "\n", not_on_menu("9"), 1, {}},
        {"input_ends_after_a_bad_choice", {}, "x", menu + not_defined + menu + "\n", not_a_number("x"), 1, {}},

        // Files.
        {"row_1_input_missing", {}, "1 lena 2 2 0\n", asked(1) + access_error + menu + bye, "rgbconv: lena.rgb: No such file or directory\n", 1,
         {{"lena.r", std::nullopt}}},
        {"row_1_base_name_typed_with_its_extension", {{"lena.rgb", planar_2x2}}, "1 lena.rgb 2 2 0\n",
         asked(1) + access_error + menu + bye,
         "rgbconv: lena.rgb.rgb: No such file or directory (type the name without .rgb)\n", 1, {{"lena.rgb.r", std::nullopt}}},
        {"row_5_base_name_typed_with_a_plane_s_extension", {{"lena.g", green_2x2}}, "5 lena.g 2 2 0\n",
         asked(5) + access_error + menu + bye,
         "rgbconv: lena.g.r: No such file or directory (type the name without .g)\n", 1, {}},
        {"row_1_missing_name_with_a_point", {}, "1 lena.rgb 2 2 0\n", asked(1) + access_error + menu + bye,
         "rgbconv: lena.rgb.rgb: No such file or directory\n", 1, {}},
        {"row_5_green_plane_missing", {{"lena.r", red_2x2}, {"lena.b", blue_2x2}}, "5 lena 2 2 0\n",
         asked(5) + access_error + menu + bye, "rgbconv: lena.g: No such file or directory\n", 1, {{"lena.rgb", std::nullopt}}},
        {"short_input_reads_as_zero", {{"lena.rgb", bytes{1, 2, 3, 4, 5}}}, "1 lena 2 2 0\n", asked(1) + menu + bye, "rgbconv: lena.rgb has 5 bytes; 2 x 2 needs 12; the missing bytes read as zero; "
                                  "no size fits: the length is not a multiple of 3\n", 0,
         {{"lena.r", red_2x2}, {"lena.g", bytes{5, 0, 0, 0}}, {"lena.b", bytes{0, 0, 0, 0}}}},
        {"name_with_a_nul_byte", {{"a.rgb", planar_2x2}}, std::string("2 a\0evil 2 2 0\n", 15),
         asked(2) + access_error + menu + bye, "rgbconv: 'a'$'\\000''evil.rgb': a file name cannot hold a NUL byte\n", 1, {{"a.cpi", std::nullopt}}},
        {"long_input_reads_what_is_needed", {{"lena.rgb", counting(20)}}, "1 lena 2 2 0\n", asked(1) + menu + bye, "rgbconv: lena.rgb has 20 bytes; 2 x 2 needs 12; the extra bytes are ignored; "
                                        "no size fits: the length is not a multiple of 3\n", 0,
         {{"lena.b", blue_2x2}}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of session.
// Without it a failing case would be printed as a dump of the bytes of the struct.
void PrintTo(const session& s, std::ostream* os)
{
    *os << s.title;
}

// The scratch fixture already supplies the GoogleTest base class, so only the parameter interface
// is added; TestWithParam would bring in a second Test base.
class dialogue : public in_scratch_directory, public ::testing::WithParamInterface<session> {};

// Lays down the files, runs the whole session, then compares. The checks are all EXPECT, so one
// run reports every difference in messages, transcript, status and files together.
TEST_P(dialogue, gives_the_transcript_status_and_files)
{
    const session& s = GetParam();
    // The optional is dereferenced unchecked, so each file in before must have content.
    for (const file_state& file : s.before)
        write_bytes(file.name, *file.content);

#ifdef RGBCONV_END_TO_END
    // The program is started in the scratch directory because the sessions name their files
    // without a path.
    const child_result result = run_program(RGBCONV_BINARY, s.input, in_directory(directory()));
    // A session that never ends shows up here, for example if an empty image 2147483647 rows high
    // were walked row by row.
    EXPECT_FALSE(result.timed_out);
    // Both branches define transcript, errors and status under the same names, so the checks below
    // serve either build.
    const std::string transcript = result.out;
    const std::string errors = result.err;
    const int status = result.exit_status;
#else
    std::istringstream in(s.input);
    std::ostringstream out, err;
    // The streams are read back only after run_menu returns, when all its output is in them.
    const int status = run_menu(in, out, err);
    const std::string transcript = out.str();
    const std::string errors = err.str();
#endif
    // Compared exactly, so an empty string demands that nothing at all is written to standard
    // error.
    EXPECT_EQ(errors, s.errors);

    EXPECT_EQ(transcript, s.transcript);
    EXPECT_EQ(status, s.exit_status);
    // A missing file compares equal to an empty optional only, so this one comparison checks both
    // contents and absence; the name is added to tell which file differed.
    for (const file_state& file : s.after)
        EXPECT_EQ(read_bytes(file.name), file.content) << file.name;
}

// Names each case by its title instead of its index, so a session can be picked with a test filter
// and keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(sessions, dialogue, ::testing::ValuesIn(sessions()),
                         [](const auto& info) { return std::string(info.param.title); });

// The dialogue is as ever; the warning on standard error names the sizes that fit.
class dialogue_warning : public in_scratch_directory {};

// Kept out of the table because it checks only the start of the message, whereas the table
// compares standard error in full.
TEST_F(dialogue_warning, of_a_short_input_gives_the_sizes_that_fit)
{
    // 64 x 48 x 3 gives 9216 bytes. Asking for 65 x 48 needs 9360, so the file is 144 bytes short
    // and the true size should be the first one suggested.
    write_bytes("lena.cpi", layout_files(layout::cpi, smooth_picture(64, 48), 64, 48)[0]);
    const std::string input = "6 lena 65 48 0\n";
#ifdef RGBCONV_END_TO_END
    const child_result result = run_program(RGBCONV_BINARY, input, in_directory(directory()));
    const std::string transcript = result.out, errors = result.err;
    const int status = result.exit_status;
#else
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = run_menu(in, out, err);
    const std::string transcript = out.str(), errors = err.str();
#endif
    EXPECT_EQ(status, 0);
    EXPECT_EQ(transcript, asked(6) + menu + bye);
    // Only the first suggestion is fixed; the trailing comma and space require that at least one
    // more follows, whatever it is.
    EXPECT_TRUE(errors.starts_with("rgbconv: lena.cpi has 9216 bytes; 65 x 48 needs 9360; the missing bytes read as "
                                   "zero; sizes that fit: 64x48, "))
        << errors;
    // The prefix leaves the end of the message open, so this makes sure the warning is a single
    // line with nothing reported after it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
}

}  // namespace
}  // namespace rgbconv::test
