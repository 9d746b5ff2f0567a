// Every menu row against every fault a user can meet, run on the built program in a
// fresh directory: the one message line, the exit status, and what is on disk
// afterwards: every output as it was, and no temporary file left behind.

#include <set>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "faults.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

namespace rgbconv::test {
namespace {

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
    const std::string reason = fault_reason(f.what);
    if (is_input_fault(f.what))
        return input + ": " + reason;
    if (f.what != fault::file_size_limit)
        return output + ": " + reason + left_by_blocked;
    if (f.row == 1)
        return "pic.r: " + reason + "; pic.r, pic.g and pic.b " + (f.output_exists ? "are unchanged" : "were not created");
    return output + ": " + reason + "; " + output + state;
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

    // The fault blocks the row's last file: for row 5 its input plane .b, for row 1 its
    // output plane .b.
    const std::string& blocked_input = files.inputs.back();
    const std::string& blocked_output = files.outputs.back();
    child_options options = in_directory(directory());
    options.timeout = std::chrono::seconds(10);
    ASSERT_NO_FATAL_FAILURE(place_fault(f.what, is_input_fault(f.what) ? blocked_input : blocked_output));
    if (f.what == fault::file_size_limit)
        options.file_size_limit = 4000;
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
    for (int row = 1; row <= 8; ++row)
        for (const fault what : all_faults) {
            if (is_input_fault(what) || what == fault::file_size_limit) {
                for (const bool output_exists : {false, true})
                    cases.push_back({row, what, output_exists});
            } else {
                cases.push_back({row, what, row == 1});  // row 1: the first two planes exist
            }
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(rows, fault_table, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace rgbconv::test
