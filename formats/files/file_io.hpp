#pragma once
// The files of a conversion: inputs opened once and read at any offset, outputs
// (output_files.hpp) written at any offset. Each failure names its file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/result.hpp"
#include "formats/files/output_files.hpp"
#include "formats/files/streams.hpp"
#include "formats/files/unique_fd.hpp"

namespace rgbconv {

// How an input that is a pipe, a FIFO or another stream is taken: refused at once, or
// read front to back (opened as `cat` opens it, waiting for a FIFO's writer).
enum class stream_inputs { refused, read };

struct input_file {
    std::string name;
    unique_fd fd;
    std::uint64_t size = 0;          // the bytes it holds when opened; a stream's are not known
    bool size_from_status = false;  // told by the system, not counted by reading
    std::unique_ptr<input_stream> stream;  // a stream's state; null for a file
    bool refused_stream = false;  // a stream, opened where streams are refused
};

// The size of a stream not yet read to its end.
inline constexpr std::uint64_t unknown_size = ~std::uint64_t{0};

// The bytes the input is known to hold: its size, or what a stream held once it ended.
inline std::uint64_t known_length(const input_file& file)
{
    return file.stream && file.stream->ended ? file.stream->position : file.size;
}

// Opens name for reading, standard input for standard_input_name. A file that is
// neither a regular file nor a block device (a FIFO, a socket, a terminal) has no fixed
// bytes to read at an offset: it is refused, or read as a stream where `streams` says.
failure open_input(input_file& file, const std::string& name, stream_inputs streams = stream_inputs::refused);

// Fills `size` bytes from `offset`; the bytes past the end of the file are zero.
failure read_extent(const input_file& file, std::uint64_t offset, unsigned char* to, std::size_t size);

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
failure write_extent(const output_file& file, std::uint64_t offset, const unsigned char* from, std::size_t size);

// The first bytes of a file, `most` of them or all it has, for a header's parser.
failure read_first_bytes(const input_file& file, std::size_t most, std::vector<unsigned char>& bytes);

// Copies `size` bytes from the input at in_offset to the output at out_offset, in the
// kernel where it can; past the input's end the bytes written are zero. `buffer` is
// used where the kernel refuses. The failure names the side that failed.
failure copy_extent(const input_file& in, std::uint64_t in_offset, const output_file& out,
                       std::uint64_t out_offset, std::uint64_t size, unsigned char* buffer,
                       std::size_t buffer_size);

}  // namespace rgbconv
