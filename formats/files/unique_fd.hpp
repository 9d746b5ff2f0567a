#pragma once

namespace rgbconv {

// A file descriptor, closed when it goes.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    ~unique_fd();
    int get() const { return fd_; }
    int release() { const int fd = fd_; fd_ = -1; return fd; }
    // Closes now and tells whether closing succeeded: 0 or the errno.
    int close();

private:
    int fd_ = -1;
};

}  // namespace rgbconv
