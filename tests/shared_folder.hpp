#pragma once
// What the tests of replacing outputs share: the built program run as root, as nobody
// (setpriv) or with system calls failed by strace, and a fresh folder that nobody may
// work in too, holding in.rgb.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "test_support.hpp"

namespace rgbconv::test {

inline const bytes old_content = {'o', 'l', 'd'};
inline constexpr uid_t nobody = 65534;

bool have(const char* program);
bool protected_symlinks();

child_result run(const std::vector<std::string>& arguments, const std::string& input = "");

// The program run through another: setpriv as nobody, or strace with its options.
child_result run_through(const std::string& program, std::vector<std::string> before,
                         const std::vector<std::string>& arguments, const std::string& input = "");

// LeakSanitizer cannot work under strace, which the sanitizer build would report.
inline const std::string leaks_unchecked = "-EASAN_OPTIONS=detect_leaks=0";

std::vector<std::string> as_nobody();

bool no_temporary_left(const std::filesystem::path& folder = ".");

// The process strace started, which is the conversion.
pid_t traced_child(pid_t strace);

class shared_folder : public in_scratch_directory {
protected:
    void SetUp() override;
    bytes picture;  // 5 x 3, in in.rgb
};

}  // namespace rgbconv::test
