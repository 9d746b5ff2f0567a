#pragma once
// The old contents of a replaced output, freed after the program has moved on. When the
// last name of a file that nothing holds open goes, the system frees its pages there and
// then, while the program waits: some 30 ms for 192 MiB on tmpfs. Where the file is
// large, its name the last and a process can be started, a process of its own
// (/bin/cat, reading a pipe of ours, writing to /dev/null) holds the file while the name
// and this process's copy go, and ends when the pipe is closed: the freeing goes with
// its end instead.

#include <string>

namespace rgbconv {

// Removes `name` from `folder`, as unlinkat does: true when the name is gone, errno set
// where not.
bool remove_freed_behind(int folder, const std::string& name);

}  // namespace rgbconv
