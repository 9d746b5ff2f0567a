#pragma once
// A BMP or PPM stream that ends before the pixels a band reads: the conversion ends
// there, with where the stream ended, before anything is held for the rows to come.

#include <cstdint>
#include <string>

#include "formats/files/file_io.hpp"
#include "formats/geometry.hpp"

namespace rgbconv {

// Where a file's rows of pixels lie.
struct rows_in_file {
    std::uint64_t offset = 0;  // of the first row in the file
    std::uint64_t stride = 0;  // bytes from one row to the next
    bool bottom_up = false;    // the first row in the file is the picture's bottom one
};

// The reading failure of a stream that ended before `read_until`, the end of a band's
// bytes; none where it holds them. `needed` is what the header and pixels take.
inline failure stream_ended_before(const input_file& file, std::uint64_t read_until, const rows_in_file& rows,
                                   const image_geometry& g, std::uint64_t needed)
{
    if (!file.stream || !file.stream->ended || file.stream->position >= read_until)
        return {};
    const std::uint64_t at = file.stream->position;
    std::string where = "before its pixels at byte " + std::to_string(rows.offset);
    if (at >= rows.offset && rows.stride != 0) {
        const std::uint64_t file_row = (at - rows.offset) / rows.stride;
        const std::uint64_t row = rows.bottom_up ? g.height - 1 - file_row : file_row;
        where = "in row " + std::to_string(row) + " of " + std::to_string(g.height);
    }
    return {stage::reading, file.name,
            "the stream ended at byte " + std::to_string(at) + ", " + where + "; its header and " +
                std::to_string(g.width) + " x " + std::to_string(g.height) + " pixels need " + std::to_string(needed)};
}

}  // namespace rgbconv
