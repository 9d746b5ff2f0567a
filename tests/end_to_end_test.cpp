// The built program as a user meets it: prompts shown before it waits, and every
// conversion and its inverse giving back the .rgb file byte for byte.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

using end_to_end = in_scratch_directory;

// Each answer is written only after its prompt has been read back, so a prompt still sitting in a
// buffer while the program waits for input would stop the test at that step. Comparing the final
// output alone could not tell the two apart.
TEST_F(end_to_end, each_prompt_is_shown_before_the_program_waits)
{
    write_bytes("lena.rgb", counting(12));
    child_process child(RGBCONV_BINARY, in_directory(directory()));
    ASSERT_TRUE(child.read_until(menu)) << child.out_so_far();
    child.write("1\n");
    ASSERT_TRUE(child.read_until(rows[1].name_prompt)) << child.out_so_far();
    child.write("lena\n");
    ASSERT_TRUE(child.read_until(rows[1].size_prompt)) << child.out_so_far();
    child.write("2 2\n");
    ASSERT_TRUE(child.read_until(menu)) << child.out_so_far();
    child.write("0\n");
    const child_result result = child.finish();
    EXPECT_EQ(result.out, asked(1) + menu + bye);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    // The input is planar: of the 12 bytes of a 2 x 2 picture, 1 to 4 are red, 5 to 8 green and 9
    // to 12 blue, so the blue plane is the last four.
    EXPECT_EQ(read_bytes("lena.b"), (bytes{9, 10, 11, 12}));
}

TEST_F(end_to_end, overview_example_row_4_writes_a_90_byte_bmp)
{
    write_bytes("lena.rgb", test_picture(4, 3));
    const child_result result = run_program(RGBCONV_BINARY, "4\nlena\n4 3\n0\n", in_directory(directory()));
    EXPECT_EQ(result.out, asked(4) + menu + bye);
    EXPECT_EQ(result.exit_status, 0);
    // A BMP has 54 bytes of headers, then rows padded to a multiple of 4 bytes: 4 pixels take 12
    // bytes, which need no padding, and 54 + 3 x 12 = 90.
    EXPECT_EQ(read_bytes("lena.bmp").value().size(), 90u);
}

TEST_F(end_to_end, a_dialogue_that_cannot_be_written_is_a_failure)
{
    write_bytes("p.rgb", counting(12));  // the conversion itself succeeds
    const std::string command = "printf '2 p 2 2 0\\n' | " + std::string(RGBCONV_BINARY) + " > /dev/full 2> err.txt";
    // The shell gives a pipeline the status of its last command, so this is the program's exit
    // status and not printf's.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const bytes err = read_bytes("err.txt").value_or(bytes{});
    EXPECT_EQ(std::string(err.begin(), err.end()), "rgbconv: standard output: it could not be written\n");
    // Pixel i takes bytes i, i + 4 and i + 8 of the planar input, so the first pixel is 1, 5, 9.
    EXPECT_EQ(read_bytes("p.cpi"), (bytes{1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}));
}

// Standard output opened by the shell on the input, for writing or for appending, would
// be overwritten while it is read: refused before a byte is written.
TEST_F(end_to_end, standard_output_on_the_input_is_refused)
{
    const bytes picture = test_picture(64, 64);
    // Neither redirection truncates the file: 1<> opens it at its start, >> at its end. A plain >
    // would have the shell empty the input before the program started.
    for (const char* redirection : {"1<>", ">>"}) {
        SCOPED_TRACE(redirection);
        // Written afresh for each redirection, so damage done in one round cannot carry over into
        // the next.
        write_bytes("io.rgb", picture);
        const std::string command =
            std::string(RGBCONV_BINARY) + " -s 64x64 io.rgb cpi:- " + redirection + "io.rgb 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const bytes err = read_bytes("err.txt").value_or(bytes{});
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "rgbconv: standard output: the same file as the input io.rgb, which it would overwrite\n");
        EXPECT_EQ(read_bytes("io.rgb"), picture);
    }
}

// Where the machine has one, in memory: these tests move gigabytes.
class large_images : public in_scratch_directory {
protected:
    large_images() : in_scratch_directory(memory_directory()) {}
};

// The picture is 3 x 8192 x 8192 bytes, 192 MiB, and a single plane already fills the 64 MiB
// allowed, so a row passes only if it works through the files in pieces.
TEST_F(large_images, every_row_converts_8192_x_8192_in_64_mib_of_address_space)
{
    if (under_address_sanitizer())
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
    const int side = 8192;
    const bytes planar = test_picture(side, side);
    write_bytes("pic.rgb", planar);
    child_options options = in_directory(directory());
    options.address_space_limit = std::uint64_t{64} << 20;
    const layout layouts_of_rows[] = {layout::planes, layout::cpi, layout::cli, layout::bmp};
    // The order matters: rows 5 to 8 read the files that rows 1 to 4 have left in the directory.
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Row r and row r + 4 share a layout: rows 2 and 6 both give index 1, cpi.
        const layout other = layouts_of_rows[(row - 1) % 4];
        const child_result result =
            run_program(RGBCONV_BINARY, std::to_string(row) + " pic 8192 8192 0\n", options);
        EXPECT_EQ(result.out, asked(row) + menu + bye);
        EXPECT_EQ(result.exit_status, 0);
        // Rows 1 to 4 write the other layout from pic.rgb; rows 5 to 8 read it back.
        const layout written = row <= 4 ? other : layout::rgb;
        const std::vector<bytes> expected =
            row <= 4 ? layout_files(other, planar, side, side) : std::vector<bytes>{planar};
        const std::vector<std::optional<bytes>> files = read_layout(written, "pic");
        // A missing file is an empty optional, which equals no bytes and so fails here too.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(files[i] == expected[i]) << file_names(written, "pic")[i];
    }
}

// The name of a file the process has open in `directory` that has no name of its own.
bool has_unnamed_file_open(pid_t pid, const fs::path& directory)
{
    // Descriptors may close, or the process end, during the scan. A link that can no longer be
    // read then gives an empty path, which matches nothing below.
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // Linux ends the link of an open file that has no name with " (deleted)". The slash after
        // the directory keeps out a neighbour whose name merely begins the same way.
        if (target.rfind(directory.string() + "/", 0) == 0 && target.find(" (deleted)") != std::string::npos)
            return true;
    }
    return false;
}

// SIGKILL cannot be caught, so no cleanup of the program's own runs. The old output survives only
// if the new one has no name until it is complete, and the kernel frees an unnamed file when its
// process dies.
TEST_F(large_images, a_killed_conversion_leaves_the_old_output_and_no_file_behind)
{
    write_bytes("pic.rgb", test_picture(8192, 8192));
    write_bytes("pic.cpi", {'o', 'l', 'd'});
    child_process child(RGBCONV_BINARY, in_directory(directory()));
    child.write("2 pic 8192 8192 0\n");
    // Killed once it is writing its output.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The links in /proc hold resolved paths, so the directory must be made canonical or the
    // prefix would not match where a symbolic link leads to it.
    while (!has_unnamed_file_open(child.pid(), fs::canonical(directory())) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!has_unnamed_file_open(child.pid(), fs::canonical(directory())))
        GTEST_SKIP() << "no unnamed output was seen: the file system cannot make one, or the row was over first";
    ::kill(child.pid(), SIGKILL);
    const child_result result = child.finish();
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(read_bytes("pic.cpi"), (bytes{'o', 'l', 'd'}));
    EXPECT_EQ(directory_listing(), (std::set<std::string>{"pic.rgb", "pic.cpi"}));
}

struct round_trip {
    int there;
    int back;
    int width;
    int height;
};

// GoogleTest needs names that are unique and made of letters, digits and underscores. Rows 4 and 8
// run at several sizes, so the size is part of the name.
std::string round_trip_name(const ::testing::TestParamInfo<round_trip>& info)
{
    const round_trip& t = info.param;
    return "rows_" + std::to_string(t.there) + "_and_" + std::to_string(t.back) + "_at_" + std::to_string(t.width) +
           "x" + std::to_string(t.height);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// round_trip.
void PrintTo(const round_trip& t, std::ostream* os)
{
    *os << t.there << " then " << t.back << " at " << t.width << "x" << t.height;
}

class round_trips : public in_scratch_directory, public ::testing::WithParamInterface<round_trip> {};

TEST_P(round_trips, give_back_the_rgb_file_byte_for_byte)
{
    const round_trip& t = GetParam();
    const bytes picture = test_picture(t.width, t.height);
    write_bytes("pic.rgb", picture);
    const std::string size = std::to_string(t.width) + " " + std::to_string(t.height);

    const child_result there = run_program(RGBCONV_BINARY, std::to_string(t.there) + " pic " + size + " 0\n",
                                           in_directory(directory()));
    EXPECT_EQ(there.out, asked(t.there) + menu + bye);
    // Without this the last comparison could pass on the original file, even if the second row
    // wrote nothing.
    fs::remove("pic.rgb");
    const child_result back = run_program(RGBCONV_BINARY, std::to_string(t.back) + " pic " + size + " 0\n",
                                          in_directory(directory()));
    EXPECT_EQ(back.out, asked(t.back) + menu + bye);
    EXPECT_EQ(back.exit_status, 0);
    EXPECT_EQ(read_bytes("pic.rgb"), picture);
}

// The widths for rows 4 and 8 cover every BMP row padding: 7 pixels are 21 bytes and need 3 more,
// 8 need none, 1 needs 1 and 2 need 2.
INSTANTIATE_TEST_SUITE_P(rows, round_trips,
                         ::testing::Values(round_trip{1, 5, 7, 5}, round_trip{2, 6, 7, 5}, round_trip{3, 7, 7, 5},
                                           round_trip{4, 8, 7, 5}, round_trip{4, 8, 8, 4}, round_trip{4, 8, 1, 3},
                                           round_trip{4, 8, 2, 2}, round_trip{2, 6, 1, 1}, round_trip{3, 7, 13, 1}),
                         round_trip_name);

}  // namespace
}  // namespace rgbconv::test
