#pragma once
// The faults a user can meet where the program reads or writes a file, the reason it
// gives for each, and how a test puts one in a file's place.
//
// The tests may run as root, for whom permission bits do not make a file unwritable,
// so faults come from directories, FIFOs and devices in the way, and resource limits.

#include <string>

namespace rgbconv::test {

enum class fault {
    input_missing,
    input_is_directory,
    input_is_fifo,
    input_read_error,
    output_is_directory,
    output_is_full_device,
    output_is_fifo,
    file_size_limit,  // a limit on the process, not on one file: nothing is put in a place
};

inline constexpr fault all_faults[] = {
    fault::input_missing,       fault::input_is_directory,    fault::input_is_fifo,  fault::input_read_error,
    fault::output_is_directory, fault::output_is_full_device, fault::output_is_fifo, fault::file_size_limit,
};

const char* fault_name(fault what);
bool is_input_fault(fault what);

// The reason the program gives after the file's name.
const char* fault_reason(fault what);

// Puts the fault where `name` is, removing the file there: the input or the output it
// blocks. Use under ASSERT_NO_FATAL_FAILURE.
void place_fault(fault what, const std::string& name);

}  // namespace rgbconv::test
