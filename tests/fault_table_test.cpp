// Every menu row against every fault a user can meet, run on the built program in a
// fresh directory: the one message line, the exit status, nothing on standard error,
// and what is on disk afterwards.
//
// The tests may run as root, for whom permission bits do not make a file unwritable,
// so faults come from directories in the way, /dev/full and address-space limits.

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

enum class fault {
    input_missing,       // row 5: only the .g plane
    input_is_directory,  // row 5: only the .g plane
    output_is_directory,
    output_is_full_device,
    image_too_large,     // the working image does not fit the address space
    scratch_too_large,   // the working image fits, the reader's or writer's scratch buffer not
};

const char* fault_names[] = {"input_missing", "input_is_directory", "output_is_directory",
                             "output_is_full_device", "image_too_large", "scratch_too_large"};

struct row_files {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    bool has_scratch;
};

const row_files files_of[9] = {
    {},
    {{"pic.rgb"}, {"pic.r", "pic.g", "pic.b"}, false},
    {{"pic.rgb"}, {"pic.cpi"}, true},
    {{"pic.rgb"}, {"pic.cli"}, true},
    {{"pic.rgb"}, {"pic.bmp"}, true},
    {{"pic.r", "pic.g", "pic.b"}, {"pic.rgb"}, false},
    {{"pic.cpi"}, {"pic.rgb"}, true},
    {{"pic.cli"}, {"pic.rgb"}, true},
    {{"pic.bmp"}, {"pic.rgb"}, true},
};

struct fault_case {
    int row;
    fault what;
    bool output_exists;  // an earlier output lies where the row writes
};

std::string case_name(const ::testing::TestParamInfo<fault_case>& info)
{
    const fault_case& f = info.param;
    return "row_" + std::to_string(f.row) + "_" + fault_names[static_cast<int>(f.what)] +
           (f.output_exists ? "_over_old_output" : "");
}

// Memory faults use an image of 96 MiB; the program itself needs far less than 64 MiB.
constexpr int big_width = 8192;
constexpr int big_height = 4096;
constexpr std::uint64_t mib = 1 << 20;
constexpr std::uint64_t limit_below_image = 64 * mib;
constexpr std::uint64_t limit_below_image_and_scratch = 160 * mib;

const bytes old_output = {'o', 'l', 'd'};

void PrintTo(const fault_case& f, std::ostream* os)
{
    *os << "row " << f.row << ", " << fault_names[static_cast<int>(f.what)];
}

class fault_table : public in_scratch_directory, public ::testing::WithParamInterface<fault_case> {};

TEST_P(fault_table, prints_the_rows_message_and_spares_what_it_promises)
{
    const fault_case& f = GetParam();
    const row_files& files = files_of[f.row];
    const bool memory_fault = f.what == fault::image_too_large || f.what == fault::scratch_too_large;
    if (memory_fault && under_address_sanitizer())
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";

    // Valid inputs of a 4 x 3 image; the memory faults read them as short files of a larger image.
    for (const std::string& input : files.inputs)
        write_bytes(input, test_picture(4, 3));
    if (f.output_exists)
        for (const std::string& output : files.outputs)
            write_bytes(output, old_output);

    const std::string& blocked_input = f.row == 5 ? files.inputs[1] : files.inputs[0];
    const std::string& blocked_output = files.outputs.back();
    child_options options = in_directory(directory());
    std::string size = "4 3";
    std::string message;
    switch (f.what) {
    case fault::input_missing:
        fs::remove(blocked_input);
        message = rows[f.row].read_failure;
        break;
    case fault::input_is_directory:
        fs::remove(blocked_input);
        fs::create_directory(blocked_input);
        message = rows[f.row].read_failure;
        break;
    case fault::output_is_directory:
        fs::remove(blocked_output);
        fs::create_directory(blocked_output);
        message = rows[f.row].write_failure;
        break;
    case fault::output_is_full_device:
        fs::remove(blocked_output);
        fs::create_symlink("/dev/full", blocked_output);
        message = rows[f.row].write_failure;
        break;
    case fault::image_too_large:
        options.address_space_limit = limit_below_image;
        size = std::to_string(big_width) + " " + std::to_string(big_height);
        message = rows[f.row].allocation_message;
        break;
    case fault::scratch_too_large:
        options.address_space_limit = limit_below_image_and_scratch;
        size = std::to_string(big_width) + " " + std::to_string(big_height);
        message = f.row <= 4 ? rows[f.row].write_failure : rows[f.row].read_failure;
        break;
    }

    const child_result result = run_program(RGBCONV_BINARY, std::to_string(f.row) + " pic " + size + " 0\n", options);
    EXPECT_EQ(result.out, asked(f.row) + message + menu + bye);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(result.timed_out);

    const bool outputs_untouched = f.what == fault::input_missing || f.what == fault::input_is_directory || memory_fault;
    if (outputs_untouched) {
        for (const std::string& output : files.outputs)
            EXPECT_EQ(read_bytes(output), f.output_exists ? std::optional(old_output) : std::nullopt) << output;
    }
}

std::vector<fault_case> all_cases()
{
    std::vector<fault_case> cases;
    for (int row = 1; row <= 8; ++row) {
        for (const fault what : {fault::input_missing, fault::input_is_directory, fault::image_too_large})
            for (const bool output_exists : {false, true})
                cases.push_back({row, what, output_exists});
        cases.push_back({row, fault::output_is_directory, false});
        cases.push_back({row, fault::output_is_full_device, false});
        if (files_of[row].has_scratch)
            for (const bool output_exists : {false, true})
                cases.push_back({row, fault::scratch_too_large, output_exists});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(rows, fault_table, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace rgbconv::test
