/*
 * Splits paths as plain text, opens folders, and turns descriptors back into paths through
 * /proc/self/fd, where path_of() reads the link that fd_link() names.
 */
#include "formats/files/folder_paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace rgbconv {

std::string folder_part(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

unique_fd open_folder(const std::string& path, int at)
{
    unique_fd folder(::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // O_PATH needs no read permission on the folder itself, but flock refuses such a descriptor.
    if (folder.get() < 0 && errno == EACCES)
        folder = unique_fd(::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

std::string fd_link(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool path_of(int fd, std::string& path)
{
    std::string link(4096, '\0');
    const ssize_t length = ::readlink(fd_link(fd).c_str(), link.data(), link.size());
    // readlink does not report truncation, so a full buffer counts as cut off; a pipe's link, like
    // "pipe:[123]", has no leading slash.
    if (length <= 0 || static_cast<std::size_t>(length) == link.size() || link.front() != '/')
        return false;
    link.resize(static_cast<std::size_t>(length));
    path = std::move(link);
    return true;
}

}  // namespace rgbconv
