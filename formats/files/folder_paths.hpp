#pragma once
// Where a name leads: its folder and last part, a folder opened to make files in and to
// lock, and the path of an open file as the kernel resolved its links.

#include <fcntl.h>

#include <string>

#include "formats/files/unique_fd.hpp"

namespace rgbconv {

// The folder part of a path ("." for a bare name, "/" for one at the root), and the
// part after its last slash.
std::string folder_part(const std::string& path);
std::string last_part(const std::string& path);

// A folder to make files in and to lock; where it may not be read, one to make files in.
// A relative path is taken from the folder `at`.
unique_fd open_folder(const std::string& path, int at = AT_FDCWD);

// The name in /proc by which the process reaches its open file `fd`.
std::string fd_link(int fd);

// The path of an open file as the kernel knows it, its links resolved.
bool path_of(int fd, std::string& path);

}  // namespace rgbconv
