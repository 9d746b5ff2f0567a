// Every menu row against every fault a user can meet, run on the built program in a
// fresh directory: the one message line, the exit status, and what is on disk
// afterwards: every output as it was, and no temporary file left behind.
//
// The tests may run as root, for whom permission bits do not make a file unwritable,
// so faults come from directories, FIFOs and devices in the way, and resource limits.

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

enum class fault {
    input_missing,  // for row 5 always its last plane, .b
    input_is_directory,
    input_is_fifo,
    input_read_error,
    output_is_directory,  // for row 1 always its last plane, .b
    output_is_full_device,
    output_is_fifo,
    file_size_limit,
};

// A switch, so that a fault added without a name is a compiler warning.
const char* fault_name(fault what)
{
    switch (what) {
    case fault::input_missing: return "input_missing";
    case fault::input_is_directory: return "input_is_directory";
    case fault::input_is_fifo: return "input_is_fifo";
    case fault::input_read_error: return "input_read_error";
    case fault::output_is_directory: return "output_is_directory";
    case fault::output_is_full_device: return "output_is_full_device";
    case fault::output_is_fifo: return "output_is_fifo";
    case fault::file_size_limit: return "file_size_limit";
    }
    return "";
}

struct row_files {
    layout input;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
};

const row_files files_of[9] = {
    {},
    {layout::rgb, {"pic.rgb"}, {"pic.r", "pic.g", "pic.b"}},
    {layout::rgb, {"pic.rgb"}, {"pic.cpi"}},
    {layout::rgb, {"pic.rgb"}, {"pic.cli"}},
    {layout::rgb, {"pic.rgb"}, {"pic.bmp"}},
    {layout::planes, {"pic.r", "pic.g", "pic.b"}, {"pic.rgb"}},
    {layout::cpi, {"pic.cpi"}, {"pic.rgb"}},
    {layout::cli, {"pic.cli"}, {"pic.rgb"}},
    {layout::bmp, {"pic.bmp"}, {"pic.rgb"}},
};

struct fault_case {
    int row;
    fault what;
    bool output_exists;  // an earlier output lies where the row writes
};

std::string case_name(const ::testing::TestParamInfo<fault_case>& info)
{
    const fault_case& f = info.param;
    return "row_" + std::to_string(f.row) + "_" + fault_name(f.what) +
           (f.output_exists ? "_over_old_output" : "");
}

void PrintTo(const fault_case& f, std::ostream* os)
{
    *os << "row " << f.row << ", " << fault_name(f.what);
}

bool is_input_fault(fault what)
{
    return what <= fault::input_read_error;
}

const bytes old_output = {'o', 'l', 'd'};

// The line on standard error: the file and the reason, and for a failed write what
// became of the outputs.
std::string reason_line(const fault_case& f)
{
    const row_files& files = files_of[f.row];
    const std::string& input = files.inputs.back();
    const std::string& output = files.outputs.back();
    const std::string state = f.output_exists ? " is unchanged" : " was not created";
    const std::string row_1_state = f.output_exists ? "pic.r and pic.g are unchanged" : "pic.r and pic.g were not created";
    const std::string left_by_blocked = f.row == 1 ? "; " + row_1_state : "";
    switch (f.what) {
    case fault::input_missing: return input + ": No such file or directory";
    case fault::input_is_directory: return input + ": Is a directory";
    case fault::input_is_fifo: return input + ": not a regular file";
    case fault::input_read_error: return input + ": Input/output error";
    case fault::output_is_directory: return output + ": Is a directory" + left_by_blocked;
    case fault::output_is_full_device: return output + ": No space left on device" + left_by_blocked;
    case fault::output_is_fifo: return output + ": No such device or address" + left_by_blocked;
    case fault::file_size_limit:
        if (f.row == 1)
            return std::string("pic.r: File too large; pic.r, pic.g and pic.b ") +
                   (f.output_exists ? "are unchanged" : "were not created");
        return output + ": File too large; " + output + state;
    }
    return {};
}

class fault_table : public in_scratch_directory, public ::testing::WithParamInterface<fault_case> {};

TEST_P(fault_table, prints_the_rows_message_and_leaves_every_output_as_it_was)
{
    const fault_case& f = GetParam();
    const row_files& files = files_of[f.row];

    // Valid inputs of a 64 x 64 image (12 KiB, each plane 4 KiB): past the file-size limit.
    write_layout(files.input, "pic", layout_files(files.input, test_picture(64, 64), 64, 64));
    if (f.output_exists)
        for (const std::string& output : files.outputs)
            write_bytes(output, old_output);

    const std::string& blocked_input = files.inputs.back();
    const std::string& blocked_output = files.outputs.back();
    child_options options = in_directory(directory());
    options.timeout = std::chrono::seconds(10);
    switch (f.what) {
    case fault::input_missing:
        fs::remove(blocked_input);
        break;
    case fault::input_is_directory:
        fs::remove(blocked_input);
        fs::create_directory(blocked_input);
        break;
    case fault::input_is_fifo:
        fs::remove(blocked_input);
        ASSERT_EQ(::mkfifo(blocked_input.c_str(), 0600), 0);
        break;
    case fault::input_read_error:
        // The program's own memory, from address 0 on, which is never mapped.
        fs::remove(blocked_input);
        fs::create_symlink("/proc/self/mem", blocked_input);
        break;
    case fault::output_is_directory:
        fs::remove(blocked_output);
        fs::create_directory(blocked_output);
        break;
    case fault::output_is_full_device:
        fs::remove(blocked_output);
        fs::create_symlink("/dev/full", blocked_output);
        break;
    case fault::output_is_fifo:  // with no reader
        fs::remove(blocked_output);
        ASSERT_EQ(::mkfifo(blocked_output.c_str(), 0600), 0);
        break;
    case fault::file_size_limit:
        options.file_size_limit = 4000;
        break;
    }
    const std::set<std::string> before = directory_listing();

    const child_result result = run_program(RGBCONV_BINARY, std::to_string(f.row) + " pic 64 64 0\n", options);
    const std::string& message = is_input_fault(f.what) ? rows[f.row].read_failure : rows[f.row].write_failure;
    EXPECT_EQ(result.out, asked(f.row) + message + menu + bye);
    EXPECT_EQ(result.exit_status, 1);
    // /proc files tell a size of 0, so theirs is read, and the read error comes first.
    EXPECT_EQ(result.err, "rgbconv: " + reason_line(f) + "\n");
    EXPECT_FALSE(result.timed_out);

    EXPECT_EQ(directory_listing(), before) << "no temporary file is left";
    for (const std::string& output : files.outputs) {
        const bool blocked = output == blocked_output && !is_input_fault(f.what) && f.what != fault::file_size_limit;
        if (!blocked) {
            EXPECT_EQ(read_bytes(output), f.output_exists ? std::optional(old_output) : std::nullopt) << output;
        }
    }
}

std::vector<fault_case> all_cases()
{
    std::vector<fault_case> cases;
    for (int row = 1; row <= 8; ++row) {
        for (const fault what : {fault::input_missing, fault::input_is_directory, fault::input_is_fifo,
                                 fault::input_read_error, fault::file_size_limit})
            for (const bool output_exists : {false, true})
                cases.push_back({row, what, output_exists});
        for (const fault what : {fault::output_is_directory, fault::output_is_full_device, fault::output_is_fifo})
            cases.push_back({row, what, row == 1});  // row 1: the first two planes exist
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(rows, fault_table, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace rgbconv::test
