/*
 * Lets callers that work by offset use descriptors that only run front to back. On reading, bytes
 * below `keep_until` go into blocks that can be copied from again, while later ones pass once. On
 * writing, a piece that comes early waits in `ahead` until `position` reaches its offset. Both
 * directions count in `position` how far the descriptor has got, so a stream's calls must share
 * one state object. After the last write, finish_stream tells whether a piece is still waiting.
 */
#include "formats/files/streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace rgbconv {

namespace {

// Up to `size` bytes from the stream's front: how many, 0 at its end.
result<std::size_t> take(int fd, unsigned char* to, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, to, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return system_failure(stage::reading, {}, errno);
        // A stream another program made non-blocking: wait for its bytes.
        pollfd ready{fd, POLLIN, 0};
        // The wait has no time limit; when a signal interrupts it, the loop simply tries the read
        // again.
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
            return system_failure(stage::reading, {}, errno);
    }
}

// Writes all `size` bytes or returns an errno value. A short write moves `from` on and the loop
// sends the rest, so after an error part of the bytes may already be out.
int put(int fd, const unsigned char* from, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, from, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return errno;
            continue;
        }
        if (written < 0)
            return errno;
        // Without this, a write that takes nothing would repeat forever.
        if (written == 0)
            return EIO;
        from += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

failure read_from_stream(int fd, input_stream& s, std::uint64_t offset, unsigned char* to, std::size_t size)
{
    while (size > 0) {
        if (offset < s.kept.size()) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, s.kept.size() - offset));
            s.kept.copy(offset, to, n);
            to += n;
            size -= n;
            offset += n;
            continue;
        }
        // These bytes have left the descriptor and were not kept, so they cannot be had again.
        if (offset < s.position)
            return {stage::reading, {}, passed_in_the_stream};
        // Past the end the rest of the request is filled with zeros and counts as success.
        if (s.ended) {
            std::memset(to, 0, size);
            return {};
        }
        // Below keep_until the stream is read into the kept bytes, which the loop then
        // copies from; past it, bytes before the offset are passed over, and those from
        // it are read straight where they go.
        result<std::size_t> got = std::size_t{0};
        if (s.position < s.keep_until) {
            // Reads up to the end of the request, but not beyond `keep_until`. With position 100,
            // keep_until 1000, offset 150 and size 50, `want` is 100: the 50 bytes before the
            // offset are kept too. It is at least 1, as the offset is not below the position here.
            const std::uint64_t want = std::min(offset + size, s.keep_until) - s.position;
            std::size_t room = 0;
            unsigned char* const into =
                s.kept.room(static_cast<std::size_t>(std::min<std::uint64_t>(want, kept_bytes::block_bytes)), room);
            got = take(fd, into, room);
            // Room that the read did not fill is given back, all of it on an error or at the end.
            s.kept.grown(room, got ? *got : 0);
        } else if (s.position < offset) {
            unsigned char passed[65536];
            got = take(fd, passed, static_cast<std::size_t>(std::min<std::uint64_t>(offset - s.position, sizeof passed)));
        } else {
            got = take(fd, to, size);
            if (got) {
                to += *got;
                size -= *got;
                offset += *got;
            }
        }
        if (!got)
            return got.error();
        s.position += *got;
        // Every branch asks for at least one byte, so a count of 0 can only mean the end.
        s.ended = *got == 0;
    }
    return {};
}

failure write_to_stream(int fd, output_stream& s, std::uint64_t offset, const unsigned char* from, std::size_t size)
{
    const failure out_of_order{stage::writing, {}, passed_in_the_stream};
    if (size == 0)
        return {};
    if (offset < s.position)
        return out_of_order;
    if (offset > s.position) {
        // The bytes are copied, because they are written during a later call, when the caller's
        // buffer may hold something else.
        s.ahead.insert_or_assign(offset, std::vector<unsigned char>(from, from + size));
        s.held += size;
        return {};
    }
    if (const int error = put(fd, from, size))
        return system_failure(stage::writing, {}, error);
    s.position += size;
    // Sends the waiting pieces that now follow on. With 50 bytes waiting at offset 100, a write of
    // 100 bytes at 0 moves the position to 100, then the waiting piece moves it to 150. The loop
    // stops at the first gap.
    while (!s.ahead.empty() && s.ahead.begin()->first <= s.position) {
        const auto next = s.ahead.begin();
        // A waiting piece that begins before the position overlaps bytes already written.
        if (next->first < s.position)
            return out_of_order;
        if (const int error = put(fd, next->second.data(), next->second.size()))
            return system_failure(stage::writing, {}, error);
        s.position += next->second.size();
        s.held -= next->second.size();
        s.ahead.erase(next);
    }
    return {};
}

}  // namespace

void kept_bytes::copy(std::uint64_t offset, unsigned char* to, std::size_t size) const
{
    while (size > 0) {
        // Division finds the block because every block but the last is full. The caller must stay
        // within the bytes kept, as nothing is checked here.
        const std::vector<unsigned char>& block = blocks_[static_cast<std::size_t>(offset / block_bytes)];
        const auto within = static_cast<std::size_t>(offset % block_bytes);
        const std::size_t n = std::min(size, block.size() - within);
        std::memcpy(to, block.data() + within, n);
        to += n;
        size -= n;
        offset += n;
    }
}

// Lends space at the end of the last block, often less than `most`, since it never spans two
// blocks. Each call must be followed by grown() with the size it gave, or unfilled bytes would
// count as content.
unsigned char* kept_bytes::room(std::size_t most, std::size_t& size)
{
    if (blocks_.empty() || blocks_.back().size() == block_bytes)
        blocks_.emplace_back().reserve(block_bytes);  // no copy as it fills
    std::vector<unsigned char>& last = blocks_.back();
    const std::size_t old = last.size();
    size = std::max<std::size_t>(1, std::min(most, block_bytes - old));
    last.resize(old + size);
    return last.data() + old;
}

void kept_bytes::grown(std::size_t room, std::size_t bytes)
{
    std::vector<unsigned char>& last = blocks_.back();
    // With 10 bytes there before, room for 100 and 30 read, the block shrinks from 110 to 40.
    last.resize(last.size() - room + bytes);
    size_ += bytes;
}

// Asks for a pipe buffer of 1 MiB; the result is ignored, so where this is refused the stream
// works with the buffer it has.
void widen_pipe(int fd)
{
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

// What a stream keeps or holds can be as large as the picture: a failure to allocate
// it is a result, as every other failure.
failure read_stream(int fd, input_stream& stream, std::uint64_t offset, unsigned char* to, std::size_t size)
{
    try {
        return read_from_stream(fd, stream, offset, to, size);
    } catch (const std::bad_alloc&) {
        return system_failure(stage::reading, {}, ENOMEM);
    }
}

failure write_stream(int fd, output_stream& stream, std::uint64_t offset, const unsigned char* from, std::size_t size)
{
    try {
        return write_to_stream(fd, stream, offset, from, size);
    } catch (const std::bad_alloc&) {
        return system_failure(stage::writing, {}, ENOMEM);
    }
}

failure finish_stream(const output_stream& stream)
{
    // A piece still waiting means that bytes before it were never written, so the output has a
    // gap.
    return stream.ahead.empty() ? failure{} : failure{stage::writing, {}, passed_in_the_stream};
}

}  // namespace rgbconv
