/*
 * Checks that a file's first bytes begin a PNG file and takes the picture's size from them. The
 * checks run from the signature to the length, the chunk and then the size, so that no byte is
 * read before it is known to be there. The chunk's remaining fields and its CRC are not examined.
 */
#include "formats/codecs/png_header.hpp"

#include <algorithm>
#include <string>

namespace rgbconv {

namespace {

std::uint32_t big_endian_u32(const unsigned char* at)
{
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

failure not_png(const std::string& reason)
{
    // The file name is left empty for the caller, read_png_header, to fill in.
    return {stage::reading, {}, "not a PNG file: " + reason};
}

}  // namespace

result<png_picture> parse_png_header(std::span<const unsigned char> first_bytes)
{
    if (first_bytes.size() < sizeof png_signature ||
        !std::equal(std::begin(png_signature), std::end(png_signature), first_bytes.begin()))
        return not_png("its first bytes are not the PNG signature");
    if (first_bytes.size() < png_header_bytes)
        return not_png("it ends within its header");
    // From here the length is at 0, the type at 4, the width at 8 and the height at 12.
    const unsigned char* ihdr = first_bytes.data() + sizeof png_signature;
    if (big_endian_u32(ihdr) != 13 || !std::equal(ihdr + 4, ihdr + 8, "IHDR"))
        return not_png("its first chunk is not a 13-byte IHDR");
    const std::uint32_t width = big_endian_u32(ihdr + 8);
    const std::uint32_t height = big_endian_u32(ihdr + 12);
    // The PNG format's limit: 2^31 - 1 each way, and at least one pixel.
    constexpr std::uint32_t most = 0x7fffffff;
    if (width == 0 || height == 0 || width > most || height > most)
        return not_png("its header says " + std::to_string(width) + " x " + std::to_string(height) +
                       ", and a PNG picture is 1 to 2147483647 pixels each way");
    return png_picture{width, height};
}

}  // namespace rgbconv
