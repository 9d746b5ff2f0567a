#include "formats/files/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace rgbconv {

failure system_failure(stage where, const std::string& name, int error)
{
    return {where, name, std::strerror(error), error};
}

namespace {

// The bytes the file holds, counted by reading it, up to a little past the largest
// image a conversion takes.
failure count_bytes(input_file& file)
{
    constexpr std::uint64_t enough = std::uint64_t{1} << 31;
    unsigned char buffer[65536];
    std::uint64_t count = 0;
    while (count <= enough) {
        const ssize_t got = ::pread(file.fd.get(), buffer, sizeof buffer, static_cast<off_t>(count));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_failure(stage::reading, file.name, errno);
        if (got == 0)
            break;
        count += static_cast<std::uint64_t>(got);
    }
    file.size = count;
    file.size_from_status = false;
    return {};
}

failure open_stream(input_file& file, stream_inputs streams)
{
    if (streams == stream_inputs::refused) {
        file.refused_stream = true;
        return {stage::reading, file.name, "not a regular file"};
    }
    if (::isatty(file.fd.get()) == 1)
        return {stage::reading, file.name, terminal_refused_for_reading};
    file.stream = std::make_unique<input_stream>();
    file.size = unknown_size;
    widen_pipe(file.fd.get());
    return {};
}

}  // namespace

failure open_input(input_file& file, const std::string& name, stream_inputs streams)
{
    file.name = name;
    const bool standard_input = name == standard_input_name;
    if (standard_input) {
        file.fd = unique_fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    } else {
        if (name.find('\0') != std::string::npos)
            return {stage::reading, name, name_holds_nul};
        // Without blocking, so that a FIFO cannot hang the program before it is refused;
        // a FIFO to read is opened as `cat` opens it, waiting for its writer (a FIFO
        // opened without blocking reads as ended until one comes). A file that another
        // program holds a lease on is waited for, as any reader waits.
        constexpr int opening = O_RDONLY | O_NOCTTY | O_CLOEXEC;
        struct stat named {};
        const bool waits = streams == stream_inputs::read && ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
        file.fd = unique_fd(::open(name.c_str(), opening | (waits ? 0 : O_NONBLOCK)));
        if (file.fd.get() < 0 && errno == EWOULDBLOCK)
            file.fd = unique_fd(::open(name.c_str(), opening));
    }
    const auto failed = [&](int error) { return system_failure(stage::reading, name, error); };
    if (file.fd.get() < 0)
        return failed(errno);
    struct stat status {};
    if (::fstat(file.fd.get(), &status) != 0)
        return failed(errno);
    if (S_ISDIR(status.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode))
        return open_stream(file, streams);
    if (!standard_input) {  // the flags of standard input are its owner's too
        const int flags = ::fcntl(file.fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return failed(errno);
    }
    if (S_ISREG(status.st_mode)) {
        file.size = static_cast<std::uint64_t>(status.st_size);
        file.size_from_status = true;
        // Files of /proc and the like tell a size of 0 whatever they hold: theirs is read.
        return file.size == 0 ? count_bytes(file) : failure{};
    }
    const off_t end = ::lseek(file.fd.get(), 0, SEEK_END);
    if (end < 0)
        return failed(errno);
    file.size = static_cast<std::uint64_t>(end);
    return {};
}

failure read_extent(const input_file& file, std::uint64_t offset, unsigned char* to, std::size_t size)
{
    if (file.stream)
        return named(read_stream(file.fd.get(), *file.stream, offset, to, size), file.name);
    while (size > 0) {
        const ssize_t got = ::pread(file.fd.get(), to, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return system_failure(stage::reading, file.name, errno);
        if (got == 0) {  // the end of the file: the rest reads as zero
            std::memset(to, 0, size);
            return {};
        }
        const auto n = static_cast<std::size_t>(got);
        to += n;
        size -= n;
        offset += n;
    }
    return {};
}

failure write_extent(const output_file& file, std::uint64_t offset, const unsigned char* from, std::size_t size)
{
    if (file.stream())
        return named(write_stream(file.fd(), *file.stream(), offset, from, size), file.name());
    while (size > 0) {
        const ssize_t put = ::pwrite(file.fd(), from, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return system_failure(stage::writing, file.name(), errno);
        if (put == 0)
            return system_failure(stage::writing, file.name(), EIO);
        const auto n = static_cast<std::size_t>(put);
        from += n;
        size -= n;
        offset += n;
    }
    return {};
}

failure read_first_bytes(const input_file& file, std::size_t most, std::vector<unsigned char>& bytes)
{
    if (file.stream)  // kept, for the reader that comes for them again
        file.stream->keep_until = std::max<std::uint64_t>(file.stream->keep_until, most);
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size, most)));
    if (failure f = read_extent(file, 0, bytes.data(), bytes.size()))
        return f;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), known_length(file))));
    return {};
}

failure copy_extent(const input_file& in, std::uint64_t in_offset, const output_file& out,
                    std::uint64_t out_offset, std::uint64_t size, unsigned char* buffer,
                    std::size_t buffer_size)
{
    // In the kernel first: no copy through user memory, and on a file system that
    // shares extents no copy at all. Where it refuses, or fails in any way, the plain
    // loop below goes on from there and names the side that failed.
    auto from = static_cast<off_t>(in_offset);
    auto to = static_cast<off_t>(out_offset);
    while (size > 0 && !in.stream && !out.stream()) {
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
    while (size > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer_size));
        if (failure f = read_extent(in, in_offset, buffer, n))
            return f;
        if (failure f = write_extent(out, out_offset, buffer, n))
            return f;
        in_offset += n;
        out_offset += n;
        size -= n;
    }
    return {};
}

}  // namespace rgbconv
