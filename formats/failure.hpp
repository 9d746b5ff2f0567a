#pragma once
// A failed conversion or read, as a value: where it failed, the file, and why.

#include <string>

namespace rgbconv {

enum class stage { none, allocation, reading, writing };

struct failure {
    stage where = stage::none;
    std::string file;    // the file that failed; empty for memory
    std::string reason;  // in the system's words where it has some

    explicit operator bool() const { return where != stage::none; }
};

// The failure of file `name` at `where` with the result of a file operation: an errno
// value, or one of the file layer's own (not_a_regular_file, ...).
failure file_failure(stage where, const std::string& name, int error);

}  // namespace rgbconv
