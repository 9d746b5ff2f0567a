#include "bmp_header.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

namespace rgbconv {

namespace {

// Where each field lies, for the writer and the reader alike.
namespace field {
constexpr std::size_t signature = 0;
constexpr std::size_t file_size = 2;
constexpr std::size_t pixel_offset = 10;
constexpr std::size_t info_size = bmp_file_header_bytes;
constexpr std::size_t width = 18;
constexpr std::size_t height = 22;
constexpr std::size_t planes = 26;
constexpr std::size_t bits = 28;
constexpr std::size_t compression = 30;
}  // namespace field
static_assert(field::compression + 4 + 20 == bmp_header_bytes);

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

std::uint16_t get_u16(const bmp_header& header, std::size_t offset)
{
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

std::uint32_t get_u32(const bmp_header& header, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{header[offset + i]} << (8 * i);
    return value;
}

// The compression methods by their numbers; the 64-byte OS/2 header numbers 3 and 4
// otherwise.
std::string compression_name(std::uint32_t method, std::uint32_t info_size)
{
    constexpr std::uint32_t os2_v2_info_bytes = 64;
    if (info_size == os2_v2_info_bytes && (method == 3 || method == 4))
        return method == 3 ? "Huffman 1D" : "RLE24";
    static const char* const names[] = {"BI_RGB", "BI_RLE8", "BI_RLE4", "BI_BITFIELDS", "BI_JPEG", "BI_PNG",
                                        "BI_ALPHABITFIELDS"};
    return method < std::size(names) ? names[method] : "method " + std::to_string(method);
}

// A picture stored whole as a JPEG or PNG file inside, whose bit count is 0.
bool embeds_a_file(std::uint32_t method, std::uint32_t info_size)
{
    const std::string name = compression_name(method, info_size);
    return name == "BI_JPEG" || name == "BI_PNG";
}

parsed_bmp_header refused(std::string reason)
{
    return {false, {}, std::move(reason)};
}

}  // namespace

bmp_header encode_bmp_header(const image_geometry& g)
{
    bmp_header header{};  // every field not set below is 0
    header[field::signature + 0] = 'B';
    header[field::signature + 1] = 'M';
    put_u32(header, field::file_size, static_cast<std::uint32_t>(g.bmp_file_bytes));
    put_u32(header, field::pixel_offset, static_cast<std::uint32_t>(bmp_header_bytes));
    put_u32(header, field::info_size, static_cast<std::uint32_t>(bmp_info_header_bytes));
    put_u32(header, field::width, static_cast<std::uint32_t>(g.width));
    put_u32(header, field::height, static_cast<std::uint32_t>(g.height));  // positive: bottom-up
    put_u16(header, field::planes, 1);
    put_u16(header, field::bits, 24);
    return header;
}

parsed_bmp_header parse_bmp_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
    bmp_header header{};  // the bytes a short file lacks read as zero
    std::copy_n(first_bytes.begin(), std::min(first_bytes.size(), header.size()), header.begin());
    const std::string too_short = "too short for a BMP file (" + std::to_string(file_size) + " bytes)";

    const std::uint32_t pixel_offset = get_u32(header, field::pixel_offset);
    const std::uint32_t info_size = get_u32(header, field::info_size);
    const auto width = static_cast<std::int32_t>(get_u32(header, field::width));
    const auto height = static_cast<std::int32_t>(get_u32(header, field::height));  // negative: rows top-down
    const std::uint16_t planes = get_u16(header, field::planes);
    const std::uint16_t bits = get_u16(header, field::bits);
    const std::uint32_t compression = get_u32(header, field::compression);
    if (file_size < field::info_size + 4)
        return refused(too_short);
    if (header[field::signature] != 'B' || header[field::signature + 1] != 'M')
        return refused("not a BMP file: it does not begin with BM");
    // Information headers of 40 bytes and more (52, 56, 108, 124 occur) begin alike;
    // the older 12-byte one does not.
    if (info_size < bmp_info_header_bytes)
        return refused("a BMP information header of " + std::to_string(info_size) +
                       " bytes; only those of 40 bytes and more are read");
    if (file_size < header.size())
        return refused(too_short);
    const std::string compressed =
        "compressed (" + compression_name(compression, info_size) + "); only uncompressed BMP files are read";
    if (planes != 1)
        return refused(std::to_string(planes) + " colour planes; a BMP file has 1");
    if (embeds_a_file(compression, info_size))
        return refused(compressed);
    if (bits != 24)
        return refused(std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per pixel; only 24-bit BMP files are read");
    if (compression != 0)
        return refused(compressed);
    if (pixel_offset < bmp_file_header_bytes + std::uint64_t{info_size})
        return refused("the pixel data at byte " + std::to_string(pixel_offset) + " would overlap the headers");
    if (pixel_offset > file_size)
        return refused("the pixel data at byte " + std::to_string(pixel_offset) + " lies past the end of the file (" +
                       std::to_string(file_size) + " bytes)");
    if (height == std::numeric_limits<std::int32_t>::min())
        return refused("a height of -2147483648, which has no positive row count");
    parsed_bmp_header parsed{true, {}, {}};
    parsed.picture.width = width;
    parsed.picture.height = height < 0 ? -std::int64_t{height} : height;
    parsed.picture.rows = {pixel_offset, 0, height >= 0};
    parsed.picture.info_size = info_size;
    return parsed;
}

bmp_rows bmp_rows_of(const bmp_picture& picture, const image_geometry& g, std::uint64_t file_size)
{
    // Earlier versions of rgbconv wrote rows without padding, after a 54-byte header;
    // their files hold exactly 3 * P bytes of pixels, a byte count that a padded file
    // of this size cannot have.
    const bool unpadded = picture.rows.offset == bmp_header_bytes && picture.info_size == bmp_info_header_bytes &&
                          file_size == bmp_header_bytes + g.image_bytes;
    bmp_rows rows = picture.rows;
    rows.stride = unpadded ? 3 * g.width : g.bmp_stride;
    return rows;
}

}  // namespace rgbconv
