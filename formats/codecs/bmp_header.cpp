#include "formats/codecs/bmp_header.hpp"

#include <algorithm>
#include <cstdio>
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

std::uint16_t get_u16(std::span<const unsigned char> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t get_u32(std::span<const unsigned char> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes[offset + i]} << (8 * i);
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

failure refused(std::string reason)
{
    return {stage::reading, {}, std::move(reason)};
}

bool height_is_lowest(std::int64_t height)
{
    return height == std::numeric_limits<std::int32_t>::min();
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

bmp_header encode_bmp_header(const image_geometry& g)
{
    bmp_header header{};  // every field not set below is 0
    header[field::signature + 0] = 'B';
    header[field::signature + 1] = 'M';
    put_u32(header, field::file_size, static_cast<std::uint32_t>(bmp_sizes_of(g)->file_bytes));
    put_u32(header, field::pixel_offset, static_cast<std::uint32_t>(bmp_header_bytes));
    put_u32(header, field::info_size, static_cast<std::uint32_t>(bmp_info_header_bytes));
    put_u32(header, field::width, static_cast<std::uint32_t>(g.width));
    put_u32(header, field::height, static_cast<std::uint32_t>(g.height));  // positive: bottom-up
    put_u16(header, field::planes, 1);
    put_u16(header, field::bits, 24);
    return header;
}

namespace {

// The information headers: the 12-byte OS/2 one (16-bit width and height, no
// compression, 3-byte palette entries), the OS/2 2 one of 16 to 64 bytes (its fields as
// far as it goes, compression 3 and 4 meaning Huffman 1D and RLE24), and Windows ones of
// 40 bytes and more (52, 56, 108, 124 occur), which begin alike.
constexpr std::uint32_t core_info_bytes = 12;
constexpr std::uint32_t os2_v2_least_bytes = 16;
constexpr std::uint32_t os2_v2_most_bytes = 64;
constexpr std::size_t masks_at = bmp_header_bytes;  // after a 40-byte header, or inside a larger one
constexpr std::uint32_t alpha_mask_info_bytes = 56;  // BITMAPV3INFOHEADER, the first with an alpha mask
constexpr std::uint32_t bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_alphabitfields = 6;

std::string bits_text(unsigned bits)
{
    return std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " per pixel";
}

// A mask's lowest bit and width; false when it is empty or has gaps.
bool measure(bmp_mask& m)
{
    if (m.mask == 0)
        return false;
    m.shift = static_cast<unsigned>(__builtin_ctz(m.mask));
    const std::uint32_t bits = m.mask >> m.shift;
    if ((bits & (bits + 1)) != 0)
        return false;
    m.bits = static_cast<unsigned>(__builtin_popcount(m.mask));
    return true;
}

}  // namespace

result<bmp_picture> parse_bmp_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
    std::array<unsigned char, bmp_header_most_bytes> bytes{};  // the bytes a short file lacks read as zero
    std::copy_n(first_bytes.begin(), std::min(first_bytes.size(), bytes.size()), bytes.begin());
    const std::string too_short = "too short for a BMP file (" + std::to_string(file_size) + " bytes)";
    if (file_size < field::info_size + 4)
        return refused(too_short);
    if (bytes[field::signature] != 'B' || bytes[field::signature + 1] != 'M')
        return refused("not a BMP file: it does not begin with BM");

    const std::uint32_t pixel_offset = get_u32(bytes, field::pixel_offset);
    const std::uint32_t info_size = get_u32(bytes, field::info_size);
    const bool core = info_size == core_info_bytes;
    const bool os2_v2 = (info_size >= os2_v2_least_bytes && info_size < bmp_info_header_bytes) || info_size == os2_v2_most_bytes;
    if (!core && info_size < os2_v2_least_bytes)
        return refused("a BMP information header of " + std::to_string(info_size) + " bytes, which no BMP file has");
    if (bmp_file_header_bytes + std::uint64_t{info_size} > bytes.size() - 4 * 256)
        return refused("a BMP information header of " + std::to_string(info_size) + " bytes; at most " +
                       std::to_string(bytes.size() - 4 * 256 - bmp_file_header_bytes) + " are read");
    if (file_size < bmp_file_header_bytes + info_size)
        return refused(too_short);
    // Fields past the end of a short OS/2 2 header are 0.
    const auto field_u32 = [&](std::size_t at) { return at + 4 <= bmp_file_header_bytes + info_size ? get_u32(bytes, at) : 0u; };
    const std::int64_t width = core ? get_u16(bytes, 18) : static_cast<std::int32_t>(get_u32(bytes, field::width));
    const std::int64_t signed_height = core ? get_u16(bytes, 20) : static_cast<std::int32_t>(get_u32(bytes, field::height));
    const std::uint16_t planes = get_u16(bytes, core ? 22 : field::planes);
    const std::uint16_t bits = get_u16(bytes, core ? 24 : field::bits);
    const std::uint32_t compression = core ? bi_rgb : field_u32(field::compression);
    const std::uint32_t colours_used = core ? 0 : field_u32(46);

    const std::string method = compression_name(compression, info_size == os2_v2_most_bytes ? info_size : 0);
    const std::string compressed = "compressed (" + method + "), which rgbconv does not read";
    if (planes != 1)
        return refused(std::to_string(planes) + " colour planes; a BMP file has 1");
    if (embeds_a_file(compression, info_size))
        return refused(compressed);
    const bool masked = !core && !os2_v2 && (compression == bi_bitfields || compression == bi_alphabitfields);
    const bool run_length = !core && (compression == bi_rle8 || compression == bi_rle4);
    if (compression != bi_rgb && !masked && !run_length)
        return refused(compressed);
    if (run_length && bits != (compression == bi_rle8 ? 8 : 4))
        return refused(bits_text(bits) + " with " + method + ", which only " + (compression == bi_rle8 ? "8" : "4") +
                       " bits have");
    if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return refused(bits_text(bits) + "; a BMP file has 1, 2, 4, 8, 16, 24 or 32");
    if (masked && bits != 16 && bits != 32)
        return refused(bits_text(bits) + " with colour masks (" + method + "), which only 16 and 32 bits have");
    if (height_is_lowest(signed_height))
        return refused("a height of -2147483648, which has no positive row count");

    if (run_length && signed_height < 0)
        return refused("rows top-down (a negative height) in a run-length encoded file, which has none");

    bmp_picture picture;
    picture.width = width;
    picture.height = signed_height < 0 ? -signed_height : signed_height;
    picture.info_size = info_size;
    bmp_pixels& px = picture.pixels;
    px.bits = bits;
    px.run_length_encoded = run_length;
    // Where the headers end: a 40-byte header with masks has them after it.
    std::uint64_t headers_end = bmp_file_header_bytes + info_size;
    if (bits == 16 || bits == 32) {
        if (masked) {
            if (info_size == bmp_info_header_bytes)
                headers_end += 12 + (compression == bi_alphabitfields ? 4 : 0);
            for (std::size_t k = 0; k < std::size(px.masks); ++k)
                px.masks[k].mask = get_u32(bytes, masks_at + 4 * k);
        } else if (bits == 16) {
            px.masks[0].mask = 0x7C00, px.masks[1].mask = 0x03E0, px.masks[2].mask = 0x001F;  // 5-5-5
        } else {
            px.masks[0].mask = 0xFF0000, px.masks[1].mask = 0xFF00, px.masks[2].mask = 0xFF;
        }
        for (bmp_mask& m : px.masks)
            if (!measure(m))
                return refused(m.mask == 0 ? "a colour mask of 0" : "a colour mask with gaps (" + hex(m.mask) + ")");
        if ((px.masks[0].mask & px.masks[1].mask) | (px.masks[0].mask & px.masks[2].mask) | (px.masks[1].mask & px.masks[2].mask))
            return refused("colour masks that overlap (" + hex(px.masks[0].mask) + ", " + hex(px.masks[1].mask) + ", " +
                           hex(px.masks[2].mask) + ")");
        // The alpha mask follows the colour masks: in a Windows header of 56 bytes or more,
        // or after a 40-byte one with BI_ALPHABITFIELDS. One that is empty, has gaps or
        // overlaps a colour is no alpha, as before alpha was read.
        const bool alpha_mask_given = masked && (info_size >= alpha_mask_info_bytes || compression == bi_alphabitfields);
        px.alpha.mask = alpha_mask_given ? get_u32(bytes, masks_at + 12) : 0;
        if (bits == 16)
            px.alpha.mask &= 0xffff;
        if (!measure(px.alpha) || (px.alpha.mask & (px.masks[0].mask | px.masks[1].mask | px.masks[2].mask)))
            px.alpha = {};
    }
    if (bits <= 8) {
        const std::size_t entry = core ? 3 : 4;
        const std::size_t most = std::size_t{1} << bits;
        std::size_t count = colours_used == 0 || colours_used > most ? most : colours_used;
        // A palette cut short by the pixels that follow it holds what fits.
        if (pixel_offset > headers_end)
            count = std::min<std::uint64_t>(count, (pixel_offset - headers_end) / entry);
        else
            count = 0;
        if (count == 0)
            return refused(bits_text(bits) + " and no palette before the pixel data");
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = static_cast<std::size_t>(headers_end) + i * entry;  // blue, green, red
            px.palette[i] = {bytes[at + 2], bytes[at + 1], bytes[at]};
        }
        px.palette_size = count;
        headers_end += count * entry;
    }
    if (pixel_offset < headers_end)
        return refused("the pixel data at byte " + std::to_string(pixel_offset) + " would overlap the headers");
    if (pixel_offset > file_size)
        return refused("the pixel data at byte " + std::to_string(pixel_offset) + " lies past the end of the file (" +
                       std::to_string(file_size) + " bytes)");
    picture.rows = {pixel_offset, 0, signed_height >= 0};
    return picture;
}

bmp_rows bmp_rows_of(const bmp_picture& picture, const image_geometry& g, std::uint64_t file_size)
{
    // Earlier versions of rgbconv wrote rows without padding, after a 54-byte header;
    // their files hold exactly 3 * P bytes of pixels, a byte count that a padded file
    // of this size cannot have.
    const bool unpadded = picture.pixels.bits == 24 && picture.rows.offset == bmp_header_bytes &&
                          picture.info_size == bmp_info_header_bytes && file_size == bmp_header_bytes + g.image_bytes;
    bmp_rows rows = picture.rows;
    const std::uint64_t row_bits = g.width * picture.pixels.bits;  // width < 2^31: no overflow
    rows.stride = unpadded ? g.row_bytes : (row_bits + 31) / 32 * 4;
    return rows;
}

}  // namespace rgbconv
