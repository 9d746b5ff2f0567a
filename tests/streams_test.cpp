// Streams: bytes asked for at offsets, served front to back from a pipe, with what is
// kept for a reader that comes back and what an output holds until its front gets there.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include "formats/files/streams.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// A pipe holding `content` (small enough for the pipe's buffer), its writer closed.
struct filled_pipe {
    int ends[2] = {-1, -1};
    explicit filled_pipe(const bytes& content)
    {
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(ends[1]);
    }
    ~filled_pipe() { ::close(ends[0]); }
    int fd() const { return ends[0]; }
};

bytes read_at(int fd, input_stream& stream, std::uint64_t offset, std::size_t size, const std::string& expected_reason = "")
{
    bytes got(size, 0xEE);
    EXPECT_EQ(read_stream(fd, stream, offset, got.data(), got.size()).reason, expected_reason);
    return got;
}

TEST(input_streams, keep_what_they_pass_below_keep_until_and_read_the_rest_once)
{
    const bytes content = counting(100);  // byte i is i + 1
    filled_pipe pipe(content);
    input_stream stream;
    stream.keep_until = 40;
    EXPECT_EQ(read_at(pipe.fd(), stream, 10, 5), (bytes{11, 12, 13, 14, 15}));  // the bytes before it kept too
    EXPECT_EQ(read_at(pipe.fd(), stream, 50, 3), (bytes{51, 52, 53}));          // 40 to 50 passed over
    EXPECT_EQ(read_at(pipe.fd(), stream, 0, 3), (bytes{1, 2, 3}));              // come back for kept bytes
    EXPECT_EQ(read_at(pipe.fd(), stream, 38, 2), (bytes{39, 40}));
    EXPECT_EQ(stream.kept.size(), 40u);
    EXPECT_EQ(stream.position, 53u);
    EXPECT_FALSE(stream.ended);
    read_at(pipe.fd(), stream, 45, 1, passed_in_the_stream);  // passed, not kept
}

TEST(input_streams, read_zeros_past_their_end_and_know_where_it_was)
{
    filled_pipe pipe(counting(10));
    input_stream stream;
    EXPECT_EQ(read_at(pipe.fd(), stream, 8, 4), (bytes{9, 10, 0, 0}));
    EXPECT_TRUE(stream.ended);
    EXPECT_EQ(stream.position, 10u);
    EXPECT_EQ(read_at(pipe.fd(), stream, 20, 2), (bytes{0, 0}));
}

TEST(input_streams, keep_a_header_read_past_the_stream_end)
{
    filled_pipe pipe(counting(5));
    input_stream stream;
    stream.keep_until = 4096;
    EXPECT_EQ(read_at(pipe.fd(), stream, 0, 8), (bytes{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(stream.kept.size(), 5u);
    EXPECT_TRUE(stream.ended);
}

// What a stream keeps grows with the bytes that arrive: a keep_until of a TiB, as a
// header might ask for, is no allocation of a TiB (which fails with ENOMEM).
TEST(input_streams, keep_no_more_than_arrives_whatever_keep_until_says)
{
    filled_pipe pipe(counting(5));
    input_stream stream;
    stream.keep_until = std::uint64_t{1} << 40;
    EXPECT_EQ(read_at(pipe.fd(), stream, 0, 8), (bytes{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(stream.kept.size(), 5u);
    EXPECT_EQ(read_at(pipe.fd(), stream, 3, 2), (bytes{4, 5}));
}

// Kept bytes come back the same across the blocks they are kept in, wherever a read
// begins and ends.
TEST(input_streams, give_back_kept_bytes_across_their_blocks)
{
    constexpr std::size_t block = kept_bytes::block_bytes;
    bytes content(3 * block + 100);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i * 7 + i / 251);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < content.size();) {
            const ssize_t n = ::write(ends[1], content.data() + at, content.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::close(ends[1]);
    });
    input_stream stream;
    stream.keep_until = 2 * block + 10;
    const auto expected = [&](std::size_t offset, std::size_t size) {
        return bytes(content.begin() + static_cast<std::ptrdiff_t>(offset),
                     content.begin() + static_cast<std::ptrdiff_t>(offset + size));
    };
    EXPECT_EQ(read_at(ends[0], stream, 2 * block + 5, 20), expected(2 * block + 5, 20));  // kept up to 2 blocks + 10
    EXPECT_EQ(stream.kept.size(), 2 * block + 10);
    for (const auto& [offset, size] : {std::pair<std::size_t, std::size_t>{0, 3}, {block - 3, 6}, {block, 1},
                                       {5, 2 * block}, {2 * block - 1, 11}})
        EXPECT_EQ(read_at(ends[0], stream, offset, size), expected(offset, size)) << offset << " " << size;
    EXPECT_EQ(read_at(ends[0], stream, 3 * block, 100), expected(3 * block, 100));
    writer.join();
    ::close(ends[0]);
}

// What reached the pipe's reader.
bytes drained(int fd)
{
    bytes got(65536);
    const ssize_t n = ::read(fd, got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
}

TEST(output_streams, write_their_front_at_once_and_hold_what_comes_ahead_of_it)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    output_stream stream;
    const bytes a{1, 2, 3}, b{4, 5}, c{6, 7, 8, 9};
    EXPECT_FALSE(write_stream(ends[1], stream, 5, c.data(), c.size()));  // ahead: held
    EXPECT_FALSE(write_stream(ends[1], stream, 0, a.data(), a.size()));  // the front: written
    EXPECT_EQ(stream.held, 4u);
    EXPECT_EQ(finish_stream(stream).reason, passed_in_the_stream);  // bytes 3 and 4 are missing
    EXPECT_FALSE(write_stream(ends[1], stream, 3, b.data(), b.size()));  // fills the gap: all go
    EXPECT_EQ(stream.held, 0u);
    EXPECT_EQ(stream.position, 9u);
    EXPECT_FALSE(finish_stream(stream));
    EXPECT_EQ(write_stream(ends[1], stream, 2, a.data(), 1).reason, passed_in_the_stream);  // behind the front
    ::close(ends[1]);
    EXPECT_EQ(drained(ends[0]), (bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ::close(ends[0]);
}

TEST(output_streams, report_a_reader_that_has_gone)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    output_stream stream;
    const bytes a{1};
    // SIGPIPE is ignored where the test runner runs: the program ignores it on its command line.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    EXPECT_EQ(write_stream(ends[1], stream, 0, a.data(), a.size()).system_error, EPIPE);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(ends[1]);
}

}  // namespace
}  // namespace rgbconv::test
