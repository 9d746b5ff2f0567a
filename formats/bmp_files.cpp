// BMP files: the headers parsed and made in memory (bmp_header.hpp); the rows read and
// written a band at a time.

#include <string>

#include "bmp_header.hpp"
#include "layout_files.hpp"

namespace rgbconv {

namespace {

// Reads the start of the file and has it parsed against the file's size. `picture` is assigned
// only on success; an empty failure, which tests as false, means success.
failure read_bmp_header(const input_file& file, bmp_picture& picture)
{
    bmp_header first_bytes{};
    if (const int error = read_extent(file, 0, first_bytes.data(), first_bytes.size()))
        return reading_failure(file, error);
    parsed_bmp_header parsed = parse_bmp_header(first_bytes, file.size);
    // A header that was read but not accepted is still a reading failure, with the parser's reason
    // as its text.
    if (!parsed.ok)
        return {stage::reading, file.name, std::move(parsed.reason)};
    picture = parsed.picture;
    return {};
}

}  // namespace

// Opens the file just for its header. `width` and `height` keep their old values on any failure,
// so callers must check the result first.
failure read_bmp_size(const std::string& name, std::int64_t& width, std::int64_t& height)
{
    input_file file;
    if (const int error = open_input(file, name))
        return reading_failure(file, error);
    bmp_picture picture;
    if (failure f = read_bmp_header(file, picture))
        return f;
    width = picture.width;
    height = picture.height;
    return {};
}

// Parses the header again and refuses a picture whose size differs from `g`. It must succeed
// before read_bmp is called, since that takes the row layout from `in.bmp`.
failure start_bmp_input(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    bmp_picture picture;
    if (failure f = read_bmp_header(file, picture))
        return f;
    // The header's numbers are converted to unsigned to match `g`; a negative one would become
    // huge and so fail the comparison.
    if (static_cast<std::uint64_t>(picture.width) != g.width || static_cast<std::uint64_t>(picture.height) != g.height)
        return {stage::reading, file.name,
                "the header says " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    ", the size given is " + std::to_string(g.width) + " x " + std::to_string(g.height)};
    in.bmp = bmp_rows_of(picture, g, file.size);
    // The end of the last row: pixels at offset 54 with 2 rows of stride 16 need 54 + 32 = 86
    // bytes.
    in.needed = in.bmp.offset + in.bmp.stride * g.height;  // what follows the pixels is ignored
    return {};
}

// Writes only the header, at offset 0. The rows follow through write_bmp, each band at its own
// offset.
failure start_bmp_output(const image_output& out, const image_geometry& g)
{
    const bmp_header header = encode_bmp_header(g);
    if (const int error = write_extent(out.files.front(), 0, header.data(), header.size()))
        return writing_failure(out.files.front(), error);
    return {};
}

// Reads the band's stretch of the file in one go, then unpacks it into the planes.
failure read_bmp(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_extent extent = bmp_band_extent(g, in.bmp, b, false);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    if (const int error = read_extent(in.files.front(), extent.offset, bytes, extent.size))
        return reading_failure(in.files.front(), error);
    // The first row unpacked is the band's top one, wherever it lies in the extent. In a bottom-up
    // band of 2 rows with stride 16 it is at byte 16, and a step of -16 leads to the other at 0.
    unpack_bmp(bytes + extent.top_row, extent.step, memory.planar, b.rows, b.columns);
    return {};
}

// The reverse of read_bmp: the rows are packed in memory first, then written as one extent. The
// row layout is worked out from `g` for each band, so nothing is carried over from
// start_bmp_output.
failure write_bmp(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_extent extent = bmp_band_extent(g, written_bmp_rows(g), b, true);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    pack_bmp(memory.planar, bytes + extent.top_row, extent.step, b.rows, b.columns);
    if (const int error = write_extent(out.files.front(), extent.offset, bytes, extent.size))
        return writing_failure(out.files.front(), error);
    return {};
}

}  // namespace rgbconv
