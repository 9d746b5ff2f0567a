#pragma once
// Pipes, FIFOs and the like: their bytes come and go once, front to back. The readers
// and writers still ask for bytes at offsets; a stream serves them in its order, and
// keeps or holds in memory what comes out of it.
//
// An input stream keeps the bytes it has passed below `keep_until`, so that they can
// be read again (a header, or the planes of a planar picture that a band needs before
// the stream reaches them); bytes past it are read once. An output stream writes the
// bytes at its front as they come and holds those written ahead of it until the bytes
// before them are written.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/result.hpp"

namespace rgbconv {

// The names a conversion gives standard input and output. They begin with a NUL byte,
// which no file's name holds, and shown_name() shows the words after it.
inline const std::string standard_input_name{"\0standard input", 15};
inline const std::string standard_output_name{"\0standard output", 16};

// Why a terminal is neither read from nor written to, and why a name with a NUL byte
// names no file.
inline constexpr const char* terminal_refused_for_reading =
    "a terminal, where a picture's bytes are not read from; redirect a file or a pipe to it";
inline constexpr const char* terminal_refused_for_writing =
    "a terminal, where a picture's bytes are not written; redirect it to a file or a pipe";
inline constexpr const char* name_holds_nul = "a file name cannot hold a NUL byte";
// A stream read or written out of order: a byte asked for that it passed without keeping.
inline constexpr const char* passed_in_the_stream = "its bytes were asked for out of the order of the stream";

// The bytes an input stream kept, from 0, in blocks of a MiB: they grow with the bytes
// that arrive, never by what a header says is to come, and are never copied to grow.
class kept_bytes {
public:
    static constexpr std::size_t block_bytes = std::size_t{1} << 20;

    std::uint64_t size() const { return size_; }
    // Copies `size` kept bytes from `offset`.
    void copy(std::uint64_t offset, unsigned char* to, std::size_t size) const;
    // Room for more bytes after the kept ones, within one block: `size` bytes, at least
    // one and at most `most`. grown() then keeps the first `bytes` of that room.
    unsigned char* room(std::size_t most, std::size_t& size);
    void grown(std::size_t room, std::size_t bytes);

private:
    std::vector<std::vector<unsigned char>> blocks_;  // all full but the last
    std::uint64_t size_ = 0;
};

struct input_stream {
    std::uint64_t position = 0;    // the bytes taken from the stream
    std::uint64_t keep_until = 0;  // the bytes below this are kept once taken
    kept_bytes kept;               // the bytes from 0 that were kept
    bool ended = false;            // the stream ended at `position`
};

// Fills `size` bytes from `offset`, from the kept bytes or the stream, which is read up
// to them; the bytes past its end are zero. The failure names no file.
failure read_stream(int fd, input_stream& stream, std::uint64_t offset, unsigned char* to, std::size_t size);

struct output_stream {
    std::uint64_t position = 0;  // the bytes written to the stream
    std::map<std::uint64_t, std::vector<unsigned char>> ahead;  // by offset, past `position`
    std::uint64_t held = 0;       // the bytes in `ahead`
};

// Gives a pipe room for a band's bytes, so that each end wakes the other less often;
// where the system refuses, the pipe stays as it was.
void widen_pipe(int fd);

// Writes `size` bytes at `offset`: to the stream at its front, else held until it gets
// there. The failure names no file.
failure write_stream(int fd, output_stream& stream, std::uint64_t offset, const unsigned char* from, std::size_t size);

// Every byte written: the stream holds none back, or has a gap before them.
failure finish_stream(const output_stream& stream);

}  // namespace rgbconv
