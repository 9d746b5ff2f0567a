#pragma once
// A file of bytes made up by a benchmark, in /dev/shm where there is one so that no disk
// is measured, opened as an input; removed when it goes. Its name is empty where it could
// not be written or opened.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/files/file_io.hpp"

namespace rgbconv {

struct scratch_input {
    // Named TITLE.PID.EXTENSION.
    scratch_input(const std::string& title, const std::string& extension, const std::vector<unsigned char>& bytes)
    {
        name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/" + title + "." +
               std::to_string(::getpid()) + "." + extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            name.clear();
        if (fd >= 0)
            ::close(fd);
        files.resize(1);
        if (!name.empty() && open_input(files[0], name))
            name.clear();
    }
    scratch_input(const scratch_input&) = delete;
    scratch_input& operator=(const scratch_input&) = delete;
    ~scratch_input()
    {
        if (!name.empty())
            ::unlink(name.c_str());
    }

    std::string name;
    std::vector<input_file> files;
};

}  // namespace rgbconv
