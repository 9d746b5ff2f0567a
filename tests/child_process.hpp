#pragma once
// Runs the built program as a child process with piped standard streams, the way a
// user's shell or script would.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rgbconv::test {

struct child_options {
    std::filesystem::path directory = ".";
    std::vector<std::string> arguments;  // after the program's name
    // Address-space limit (RLIMIT_AS) of the child, in bytes.
    std::optional<std::uint64_t> address_space_limit;
    // File-size limit (RLIMIT_FSIZE) of the child, in bytes.
    std::optional<std::uint64_t> file_size_limit;
    std::chrono::seconds timeout{60};
};

inline child_options in_directory(const std::filesystem::path& directory)
{
    child_options options;
    options.directory = directory;
    return options;
}

struct child_result {
    std::string out;
    std::string err;
    int exit_status = -1;  // -1 when the child did not exit normally
    bool timed_out = false;
};

// A running child: the test writes its standard input and reads its standard output
// as they go, as someone at a terminal would.
class child_process {
public:
    child_process(const std::string& program, const child_options& options);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Reads standard output until it ends with `text`; false on end or timeout.
    bool read_until(const std::string& text);
    void write(const std::string& text);
    void close_input();
    // Closes standard input, collects everything the child prints and waits for it.
    child_result finish();

    const std::string& out_so_far() const { return result_.out; }
    pid_t pid() const { return pid_; }

private:
    bool pump(bool until_text, const std::string& text);

    pid_t pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    child_result result_;
};

// Runs the program on the whole input at once.
child_result run_program(const std::string& program, const std::string& input, const child_options& options = {});

}  // namespace rgbconv::test
