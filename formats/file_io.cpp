/*
 * Reads, writes and copies byte ranges at explicit offsets, and builds an output aside so that a
 * regular target changes only by a rename. An output_file goes through create, write_extent,
 * finish and commit, in that order; destroyed before commit, it removes its temporary file. A
 * target that exists and is not a regular file is written in place instead. Functions that return
 * an int give 0 for success, else an errno value or one of the file layer's own codes.
 */
#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace rgbconv {

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept
{
    // Without this test a self-move would close the descriptor it means to keep.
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
    // The descriptor is given up even where ::close fails, since its number may by then belong to
    // another file.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

int open_input(input_file& file, const std::string& name)
{
    file.name = name;
    // c_str() would end at the NUL, and a file other than the one named would be opened.
    if (name.find('\0') != std::string::npos)
        return name_holds_nul;
    // Without blocking, so that a FIFO cannot hang the program before it is refused.
    file.fd = unique_fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd.get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(file.fd.get(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (S_ISREG(status.st_mode)) {
        file.size = static_cast<std::uint64_t>(status.st_size);
        return 0;
    }
    if (S_ISBLK(status.st_mode)) {
        // fstat gives no length for a block device, so the offset of its end is taken. The moved
        // position does not matter to read_extent, which passes its own offsets to pread.
        const off_t end = ::lseek(file.fd.get(), 0, SEEK_END);
        if (end < 0)
            return errno;
        file.size = static_cast<std::uint64_t>(end);
        return 0;
    }
    return not_a_regular_file;
}

// Goes on after a short read until the buffer is full. For 10 bytes at offset 4 of a 9-byte file,
// pread gives 5, then 0, and the last 5 are zeroed.
int read_extent(const input_file& file, std::uint64_t offset, unsigned char* to, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::pread(file.fd.get(), to, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0) {  // the end of the file: the rest reads as zero
            std::memset(to, 0, size);
            return 0;
        }
        const auto n = static_cast<std::size_t>(got);
        to += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int write_extent(const output_file& file, std::uint64_t offset, const unsigned char* from, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(file.fd(), from, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A pwrite that takes nothing sets no errno, and trying again could go on for ever.
        if (put == 0)
            return EIO;
        const auto n = static_cast<std::size_t>(put);
        from += n;
        size -= n;
        offset += n;
    }
    return 0;
}

copy_error copy_extent(const input_file& in, std::uint64_t in_offset, const output_file& out,
                       std::uint64_t out_offset, std::uint64_t size, unsigned char* buffer,
                       std::size_t buffer_size)
{
    // In the kernel first: no copy through user memory, and on a file system that
    // shares extents no copy at all. Where it refuses, or fails in any way, the plain
    // loop below goes on from there and names the side that failed.
    auto from = static_cast<off_t>(in_offset);
    auto to = static_cast<off_t>(out_offset);
    while (size > 0) {
        // The call advances from and to itself, so they show where the plain loop takes over:
        // after 100 of 250 bytes, it starts 100 further on with 150 left.
        const ssize_t copied = ::copy_file_range(in.fd.get(), &from, out.fd(), &to,
                                                 static_cast<std::size_t>(std::min<std::uint64_t>(size, SSIZE_MAX)), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)  // the end of the input, or a refusal
            break;
        size -= static_cast<std::uint64_t>(copied);
    }
    in_offset = static_cast<std::uint64_t>(from);
    out_offset = static_cast<std::uint64_t>(to);
    // An input that ended early is read as zeros here, so the output still gets its full size.
    // buffer_size must not be 0, or the loop would make no progress. The flag in the result is
    // true where the input failed, false for the output.
    while (size > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer_size));
        if (const int error = read_extent(in, in_offset, buffer, n))
            return {error, true};
        if (const int error = write_extent(out, out_offset, buffer, n))
            return {error, false};
        in_offset += n;
        out_offset += n;
        size -= n;
    }
    return {};
}

namespace {

constexpr int max_symbolic_links = 40;

std::string directory_of(const std::string& path)
{
    // "a/b.rgb" gives "a", "/b.rgb" gives "/" and "b.rgb" gives ".".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at, which need not exist yet.
std::string follow_links(std::string path)
{
    for (int hops = 0; hops < max_symbolic_links; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return path;
        link.resize(static_cast<std::size_t>(length));
        // A relative link counts from the directory that holds it: out/pic pointing to ../real.rgb
        // becomes out/../real.rgb.
        path = link.front() == '/' ? link : directory_of(path) + "/" + link;
    }
    return path;  // a loop: opening it reports ELOOP
}

// ".NAME.XXXXXX" beside the target, a new name on every call.
std::string temporary_name(const std::string& target)
{
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) ^
                                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::size_t slash = target.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string suffix;
    // The low bits of a generator like this repeat after few steps, so the six digits are drawn
    // from bit 16 up.
    for (std::uint64_t bits = state >> 16; suffix.size() < 6; bits /= 36)
        suffix.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36]);
    return directory + "." + file + "." + suffix;
}

constexpr int max_name_attempts = 100;

}  // namespace

// The temporary name is taken from the other object, not copied, so that only one of the two
// unlinks it.
output_file::output_file(output_file&& other) noexcept
    : name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::move(other.fd_)),
      existed_(other.existed_),
      in_place_(other.in_place_)
{
}

output_file::~output_file()
{
    fd_.close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

int output_file::create()
{
    // A rename onto a symbolic link would replace the link itself, so the file it ends at becomes
    // the target.
    target_ = follow_links(name_);
    struct stat status {};
    if (::stat(target_.c_str(), &status) == 0) {
        existed_ = true;
        // A rename would put a regular file where the device or FIFO was, so it is opened
        // directly. O_NONBLOCK makes a FIFO without a reader fail at once and not hang.
        if (!S_ISREG(status.st_mode)) {
            in_place_ = true;
            fd_ = unique_fd(::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            return fd_.get() < 0 ? errno : 0;
        }
    } else if (errno != ENOENT) {
        return errno;
    }

    // A file with no name vanishes with the process however it ends; where the file
    // system cannot make one, a new name made exclusively.
    fd_ = unique_fd(::open(directory_of(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    // Entered only where the nameless file could not be made. temporary_ is set here alone in
    // create, so finish can tell by an empty one that a name is still needed.
    for (int attempt = 0; fd_.get() < 0 && attempt < max_name_attempts; ++attempt) {
        const std::string name = temporary_name(target_);
        fd_ = unique_fd(::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666));
        if (fd_.get() >= 0)
            temporary_ = name;
        else if (errno != EEXIST)
            return errno;
    }
    if (fd_.get() < 0)
        return EEXIST;
    // The new file takes over the old one's permission bits, through the descriptor because it may
    // have no name yet.
    if (existed_ && ::fchmod(fd_.get(), status.st_mode & 07777) != 0)
        return errno;
    return 0;
}

int output_file::finish()
{
    // linkat cannot replace an existing file, so a nameless file first gets a temporary name,
    // which commit renames. The second form serves where /proc is not mounted.
    if (!in_place_ && temporary_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        for (int attempt = 0; temporary_.empty() && attempt < max_name_attempts; ++attempt) {
            const std::string name = temporary_name(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
                temporary_ = name;
            else if (errno != EEXIST)
                return errno;
        }
        if (temporary_.empty())
            return EEXIST;
    }
    // Some file systems report a failed write only at close, so closing here brings it out before
    // the target is replaced.
    return fd_.close();
}

int output_file::commit()
{
    if (in_place_)
        return 0;
    // The temporary name lies in the target's directory, so the rename swaps the file in one step,
    // and a reader finds either the old content or the new.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    // The name no longer exists, and the destructor must not try to unlink it.
    temporary_.clear();
    return 0;
}

}  // namespace rgbconv
