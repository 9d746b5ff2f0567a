// BMP files: the headers parsed and made in memory (bmp_header.hpp); the rows read and
// written a band at a time.

#include <algorithm>
#include <string>
#include <vector>

#include "formats/codecs/bmp_header.hpp"
#include "formats/codecs/layout_files.hpp"

namespace rgbconv {

namespace {

failure read_bmp_header(const input_file& file, bmp_picture& picture)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, bmp_header_most_bytes, first_bytes))
        return f;
    parsed_bmp_header parsed = parse_bmp_header(first_bytes, known_length(file));
    if (!parsed.ok)
        return {stage::reading, file.name, std::move(parsed.reason)};
    picture = parsed.picture;
    return {};
}

// A channel of `m.bits` bits, widened or narrowed to 8.
unsigned char channel(std::uint32_t value, const bmp_mask& m)
{
    const std::uint64_t v = (value & m.mask) >> m.shift;
    return m.bits == 8 ? static_cast<unsigned char>(v) : widened(v, (std::uint64_t{1} << m.bits) - 1);
}

// Decodes `columns` pixels of a line stored as `px` says, the first of them `first_bit`
// bits into `line`, into the planar rows. False, with the index, when a pixel's palette
// index is past the palette.
bool decode_line(const unsigned char* line, unsigned first_bit, std::size_t columns, const bmp_pixels& px,
                 unsigned char* red, unsigned char* green, unsigned char* blue, unsigned& bad_index)
{
    if (px.bits <= 8) {
        const unsigned most = (1u << px.bits) - 1;
        for (std::size_t i = 0; i < columns; ++i) {
            const std::size_t bit = first_bit + i * px.bits;  // pixels fill each byte from its high bits
            const unsigned index = (line[bit / 8] >> (8 - px.bits - bit % 8)) & most;
            if (index >= px.palette_size) {
                bad_index = index;
                return false;
            }
            red[i] = px.palette[index].red;
            green[i] = px.palette[index].green;
            blue[i] = px.palette[index].blue;
        }
        return true;
    }
    const std::size_t bytes = px.bits / 8;
    for (std::size_t i = 0; i < columns; ++i) {
        std::uint32_t value = 0;
        for (std::size_t j = 0; j < bytes; ++j)  // little-endian
            value |= std::uint32_t{line[i * bytes + j]} << (8 * j);
        red[i] = channel(value, px.masks[0]);
        green[i] = channel(value, px.masks[1]);
        blue[i] = channel(value, px.masks[2]);
    }
    return true;
}

}  // namespace

failure read_bmp_size(const input_file& file, std::int64_t& width, std::int64_t& height)
{
    return size_in_header(file, read_bmp_header, width, height);
}

failure start_bmp_input(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    bmp_picture picture;
    if (failure f = read_bmp_header(file, picture))
        return f;
    if (failure f = header_disagreement(file, picture.width, picture.height, g))
        return f;
    in.bmp = bmp_rows_of(picture, g, known_length(file));
    in.bmp_format = picture.pixels;
    if (picture.pixels.run_length_encoded) {
        // Decoded front to back: the bands go up the picture, as the rows lie.
        in.bands_from_the_bottom = true;
        in.rle.start(picture.pixels.bits, g.width, g.height, picture.rows.offset);
        in.needed = picture.rows.offset;  // its length says nothing of the size
        return {};
    }
    in.needed = in.bmp.offset + in.bmp.stride * g.height;  // what follows the pixels is ignored
    return {};
}

failure start_bmp_output(const image_output& out, const image_geometry& g)
{
    const bmp_header header = encode_bmp_header(g);
    if (failure f = write_extent(out.files.front(), 0, header.data(), header.size()))
        return f;
    return {};
}

namespace {

// The band's rows decoded from the bottom one up, as the file holds them; each index
// looked up in the palette.
failure read_rle_band(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_pixels& px = in.bmp_format;
    unsigned char* const indexes = memory.file_area;
    for (std::size_t i = b.rows; i-- > 0;) {
        std::string reason;
        if (!in.rle.decode(in.files.front(), g.height - 1 - (b.row + i), b.column, b.columns, indexes, reason))
            return {stage::reading, in.files.front().name, reason};
        const std::size_t at = i * b.columns;
        for (std::size_t c = 0; c < b.columns; ++c) {
            const unsigned index = indexes[c];
            if (index >= px.palette_size)
                return {stage::reading, in.files.front().name,
                        "a palette index of " + std::to_string(index) + " in row " + std::to_string(b.row + i) +
                            ", past the palette's " + std::to_string(px.palette_size) + " colours"};
            memory.planar.plane[0][at + c] = px.palette[index].red;
            memory.planar.plane[1][at + c] = px.palette[index].green;
            memory.planar.plane[2][at + c] = px.palette[index].blue;
        }
    }
    return {};
}

}  // namespace

failure read_bmp(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_pixels& px = in.bmp_format;
    if (px.run_length_encoded)
        return read_rle_band(in, g, b, memory);
    const bmp_extent extent = bmp_band_extent(g, in.bmp, b, false, px.bits);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    if (failure f = read_extent(in.files.front(), extent.offset, bytes, extent.size))
        return f;
    if (px.bits == 24) {
        unpack_bmp(bytes + extent.top_row, extent.step, memory.planar, b.rows, b.columns);
        return {};
    }
    const auto first_bit = static_cast<unsigned>(b.column * px.bits % 8);
    for (std::size_t i = 0; i < b.rows; ++i) {
        const unsigned char* line = bytes + extent.top_row + static_cast<std::ptrdiff_t>(i) * extent.step;
        const std::size_t at = i * b.columns;
        unsigned bad = 0;
        if (!decode_line(line, first_bit, b.columns, px, memory.planar.plane[0] + at, memory.planar.plane[1] + at,
                         memory.planar.plane[2] + at, bad))
            return {stage::reading, in.files.front().name,
                    "a palette index of " + std::to_string(bad) + " in row " + std::to_string(b.row + i) +
                        ", past the palette's " + std::to_string(px.palette_size) + " colours"};
    }
    return {};
}

failure write_bmp(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_extent extent = bmp_band_extent(g, written_bmp_rows(g), b, true);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    pack_bmp(memory.planar, bytes + extent.top_row, extent.step, b.rows, b.columns);
    if (failure f = write_extent(out.files.front(), extent.offset, bytes, extent.size))
        return f;
    return {};
}

}  // namespace rgbconv
