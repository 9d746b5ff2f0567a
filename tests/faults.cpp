#include "faults.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace rgbconv::test {

namespace fs = std::filesystem;

// Switches, so that a fault added without a name or a reason is a compiler warning.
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

bool is_input_fault(fault what)
{
    return what <= fault::input_read_error;
}

const char* fault_reason(fault what)
{
    switch (what) {
    case fault::input_missing: return "No such file or directory";
    case fault::input_is_directory: return "Is a directory";
    case fault::input_is_fifo: return "not a regular file";
    case fault::input_read_error: return "Input/output error";
    case fault::output_is_directory: return "Is a directory";
    case fault::output_is_full_device: return "No space left on device";
    case fault::output_is_fifo: return "No such device or address";
    case fault::file_size_limit: return "File too large";
    }
    return "";
}

void place_fault(fault what, const std::string& name)
{
    if (what != fault::file_size_limit)
        fs::remove(name);
    switch (what) {
    case fault::input_missing:
        break;
    case fault::input_is_directory:
    case fault::output_is_directory:
        fs::create_directory(name);
        break;
    case fault::input_is_fifo:  // nobody writes to it: opening it must not wait
    case fault::output_is_fifo:  // nobody reads it
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        break;
    case fault::input_read_error:
        // The reading process's own memory, from address 0 on, which is never mapped.
        fs::create_symlink("/proc/self/mem", name);
        break;
    case fault::output_is_full_device:
        fs::create_symlink("/dev/full", name);
        break;
    case fault::file_size_limit:
        break;
    }
}

}  // namespace rgbconv::test
