/*
 * Runs the built program as a child process, directly or behind another program, and answers the
 * tests' questions about the machine, the folder and the traced process. Both runners fill a
 * child_options and pass it to run_program with a 30 second limit. SetUp prepares the folder the
 * cases then work in, and skips them unless the user is root.
 */
#include "shared_folder.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>

namespace rgbconv::test {

namespace fs = std::filesystem;

bool have(const char* program)
{
    return ::access(program, X_OK) == 0;
}

bool protected_symlinks()
{
    // Where the setting cannot be read the extraction fails, and the answer is false.
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 0;
    return setting >> value && value == 1;
}

child_result run(const std::vector<std::string>& arguments, const std::string& input)
{
    child_options options;
    options.arguments = arguments;
    options.timeout = std::chrono::seconds(30);
    return run_program(RGBCONV_BINARY, input, options);
}

child_result run_through(const std::string& program, std::vector<std::string> before,
                         const std::vector<std::string>& arguments, const std::string& input)
{
    child_options options;
    // The binary follows the wrapper's own options, since setpriv and strace take what comes after
    // those as the command to run.
    before.push_back(RGBCONV_BINARY);
    before.insert(before.end(), arguments.begin(), arguments.end());
    options.arguments = before;
    options.timeout = std::chrono::seconds(30);
    return run_program(program, input, options);
}

std::vector<std::string> as_nobody()
{
    return {"--reuid=65534", "--regid=65534", "--clear-groups"};
}

bool no_temporary_left(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".rgbconv-"))
            return false;
    return true;
}

pid_t traced_child(pid_t strace)
{
    std::ifstream children("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) + "/children");
    // Stays -1 when the process has no child or is gone, so callers must check before passing it
    // to kill.
    pid_t child = -1;
    children >> child;
    return child;
}

void shared_folder::SetUp()
{
    in_scratch_directory::SetUp();
    if (::geteuid() != 0)
        GTEST_SKIP() << "these cases need root, to act as two users";
    fs::permissions(directory(), fs::perms::all);  // nobody may work here too
    picture = test_picture(5, 3);
    write_bytes("in.rgb", picture);
}

}  // namespace rgbconv::test
