/*
 * Closes an owned descriptor once, on request, on reassignment or on destruction.
 */
#include "formats/files/unique_fd.hpp"

#include <unistd.h>

#include <cerrno>

namespace rgbconv {

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

unique_fd::~unique_fd()
{
    close();
}

int unique_fd::close()
{
    if (fd_ < 0)
        return 0;
    // Released first, so that a failed close is never repeated on a number since reused.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

}  // namespace rgbconv
