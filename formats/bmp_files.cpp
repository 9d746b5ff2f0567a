// Uncompressed 24-bit BMP files: a 14-byte file header, a 40-byte information header,
// then the pixel array, rows bottom-up, each pixel blue, green, red, each row padded
// to a multiple of 4 bytes.

#include <array>
#include <iterator>
#include <limits>
#include <string>

#include "layout_files.hpp"

namespace rgbconv {

namespace {

using bmp_header = std::array<unsigned char, bmp_header_bytes>;

// Little-endian fields, least significant byte first, whatever the host's byte order.
void put_u16(bmp_header& header, std::size_t offset, std::uint16_t value)
{
    header[offset + 0] = static_cast<unsigned char>(value);
    header[offset + 1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(bmp_header& header, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        header[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The sizes that the dialogue accepts (3 * P at most 2^31 - 1) fit these fields.
bmp_header make_header(const image_geometry& g)
{
    bmp_header header{};  // every field not set below is 0
    header[0] = 'B';
    header[1] = 'M';
    put_u32(header, 2, static_cast<std::uint32_t>(g.bmp_file_bytes));  // file size
    put_u32(header, 10, static_cast<std::uint32_t>(bmp_header_bytes)); // offset of the pixel array
    put_u32(header, 14, 40);                                           // size of the information header
    put_u32(header, 18, static_cast<std::uint32_t>(g.width));          // width
    put_u32(header, 22, static_cast<std::uint32_t>(g.height));         // height, positive: bottom-up
    put_u16(header, 26, 1);                                            // colour planes
    put_u16(header, 28, 24);                                           // bits per pixel
    // 30 compression (none), 34 pixel array size, 38 and 42 resolution,
    // 46 palette colours, 50 important colours: all 0.
    return header;
}


std::uint32_t get_u32(const bmp_header& header, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{header[offset + i]} << (8 * i);
    return value;
}

std::uint16_t get_u16(const bmp_header& header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

std::string compression_name(std::uint32_t method)
{
    static const char* const names[] = {"BI_RGB", "BI_RLE8", "BI_RLE4", "BI_BITFIELDS", "BI_JPEG", "BI_PNG",
                                        "BI_ALPHABITFIELDS"};
    return method < std::size(names) ? names[method] : "method " + std::to_string(method);
}

failure not_readable(const input_file& file, std::string reason)
{
    return {stage::reading, file.name, std::move(reason)};
}

}  // namespace

failure read_bmp_header(const input_file& file, bmp_picture& picture)
{
    bmp_header header{};
    if (const int error = read_extent(file, 0, header.data(), header.size()))  // zero past the end
        return reading_failure(file, error);
    const std::string too_short = "too short for a BMP file (" + std::to_string(file.size) + " bytes)";

    const std::uint32_t pixel_offset = get_u32(header, 10);
    const std::uint32_t info_size = get_u32(header, 14);
    const auto width = static_cast<std::int32_t>(get_u32(header, 18));
    const auto height = static_cast<std::int32_t>(get_u32(header, 22));  // negative: rows top-down
    const std::uint16_t planes = get_u16(header, 26);
    const std::uint16_t bits = get_u16(header, 28);
    const std::uint32_t compression = get_u32(header, 30);
    if (file.size < 18)
        return not_readable(file, too_short);
    if (header[0] != 'B' || header[1] != 'M')
        return not_readable(file, "not a BMP file: it does not begin with BM");
    // Information headers of 40 bytes and more (52, 56, 108, 124 occur) begin alike;
    // the older 12-byte one does not.
    if (info_size < 40)
        return not_readable(file, "a BMP information header of " + std::to_string(info_size) +
                                      " bytes; only those of 40 bytes and more are read");
    if (file.size < header.size())
        return not_readable(file, too_short);
    if (planes != 1)
        return not_readable(file, std::to_string(planes) + " colour planes; a BMP file has 1");
    if (bits != 24)
        return not_readable(file, std::to_string(bits) + (bits == 1 ? " bit" : " bits") +
                                      " per pixel; only 24-bit BMP files are read");
    if (compression != 0)
        return not_readable(file, "compressed (" + compression_name(compression) +
                                      "); only uncompressed BMP files are read");
    if (pixel_offset < 14 + std::uint64_t{info_size})
        return not_readable(file, "the pixel data at byte " + std::to_string(pixel_offset) +
                                      " would overlap the headers");
    if (pixel_offset > file.size)
        return not_readable(file, "the pixel data at byte " + std::to_string(pixel_offset) +
                                      " lies past the end of the file (" + std::to_string(file.size) + " bytes)");
    if (height == std::numeric_limits<std::int32_t>::min())
        return not_readable(file, "a height of -2147483648, which has no positive row count");
    picture.width = width;
    picture.height = height < 0 ? -std::int64_t{height} : height;
    picture.rows = {pixel_offset, 0, height >= 0};
    picture.info_size = info_size;
    return {};
}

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

failure start_bmp_input(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    bmp_picture picture;
    if (failure f = read_bmp_header(file, picture))
        return f;
    if (static_cast<std::uint64_t>(picture.width) != g.width || static_cast<std::uint64_t>(picture.height) != g.height)
        return not_readable(file, "the header says " + std::to_string(picture.width) + " x " +
                                      std::to_string(picture.height) + ", the size given is " + std::to_string(g.width) +
                                      " x " + std::to_string(g.height));
    // Earlier versions of rgbconv wrote rows without padding, after a 54-byte header;
    // their files hold exactly 3 * P bytes of pixels, a byte count that a padded file
    // of this size cannot have.
    const bool unpadded = picture.rows.offset == bmp_header_bytes && picture.info_size == 40 &&
                          file.size == bmp_header_bytes + g.image_bytes;
    in.bmp = picture.rows;
    in.bmp.stride = unpadded ? 3 * g.width : g.bmp_stride;
    return {};
}

failure start_bmp_output(const image_output& out, const image_geometry& g)
{
    const bmp_header header = make_header(g);
    if (const int error = write_extent(out.files.front(), 0, header.data(), header.size()))
        return writing_failure(out.files.front(), error);
    return {};
}

failure read_bmp(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_extent extent = bmp_band_extent(g, in.bmp, b, false);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    if (const int error = read_extent(in.files.front(), extent.offset, bytes, extent.size))
        return reading_failure(in.files.front(), error);
    unpack_bmp(bytes + extent.top_row, extent.step, memory.planar, b.rows, b.columns);
    return {};
}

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
