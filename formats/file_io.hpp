#pragma once
// The files of a conversion: inputs opened once without blocking and read at any offset,
// outputs written to a temporary beside their target and put in its place only when
// complete. Results are 0 or an errno value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace rgbconv {

// An input that is neither a regular file nor a block device (a FIFO, a socket, a
// terminal, a directory): such a file has no fixed bytes to read at an offset.
inline constexpr int not_a_regular_file = -1;
// A name that holds a NUL byte, which no file name can.
inline constexpr int name_holds_nul = -2;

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

struct input_file {
    std::string name;
    unique_fd fd;
    std::uint64_t size = 0;  // the bytes it holds when opened
};

// Opens name for reading: 0, the errno, not_a_regular_file or name_holds_nul.
int open_input(input_file& file, const std::string& name);

// Fills `size` bytes from `offset`; the bytes past the end of the file are zero.
int read_extent(const input_file& file, std::uint64_t offset, unsigned char* to, std::size_t size);

// An output file. Created as a new temporary file in the directory of its target (the
// file a chain of symbolic links ends at; the links stay), and renamed over it by
// commit; until then the target is as it was, and on every path that does not commit
// the temporary is removed. A target that exists and is not a regular file (a device,
// a FIFO) is written in place, opened without blocking.
class output_file {
public:
    explicit output_file(std::string name) : name_(std::move(name)) {}
    output_file(output_file&& other) noexcept;
    output_file& operator=(output_file&&) = delete;
    ~output_file();

    const std::string& name() const { return name_; }
    int fd() const { return fd_.get(); }

    int create();
    // Every byte written: gives the temporary a name beside the target and closes it.
    int finish();
    // Renames the finished temporary over the target.
    int commit();

private:
    std::string name_;
    std::string target_;     // name_ with its symbolic links followed
    std::string temporary_;  // the temporary's name, once it has one
    unique_fd fd_;
    bool existed_ = false;
    bool in_place_ = false;
};

// The kernel copies between a file's pages and user memory several times slower when
// the memory's offset within its page is not the file offset's (four times, on one
// processor, for a buffer 16 bytes into its page). A buffer for the bytes at file
// offset `offset` is therefore placed at placed(area, offset), in an area that is
// page-aligned and has io_page bytes to spare.
inline constexpr std::size_t io_page = 4096;

inline unsigned char* placed(unsigned char* area, std::uint64_t offset)
{
    return area + offset % io_page;
}

// Writes `size` bytes at `offset`.
int write_extent(const output_file& file, std::uint64_t offset, const unsigned char* from, std::size_t size);

struct copy_error {
    int code = 0;
    bool reading = false;  // whether the input or the output failed
};

// Copies `size` bytes from the input at in_offset to the output at out_offset, in the
// kernel where it can; past the input's end the bytes written are zero. `buffer` is
// used where the kernel refuses.
copy_error copy_extent(const input_file& in, std::uint64_t in_offset, const output_file& out,
                       std::uint64_t out_offset, std::uint64_t size, unsigned char* buffer,
                       std::size_t buffer_size);

}  // namespace rgbconv
