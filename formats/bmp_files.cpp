// Uncompressed 24-bit BMP files: a 14-byte file header, a 40-byte information header,
// then the pixel array, rows bottom-up, each pixel blue, green, red, each row padded
// to a multiple of 4 bytes.

#include <array>

#include "byte_buffer.hpp"
#include "file_io.hpp"
#include "image_files.hpp"
#include "layouts.hpp"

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

bmp_header make_header(int width, int height, std::size_t pixel_array_bytes)
{
    bmp_header header{};  // every field not set below is 0
    header[0] = 'B';
    header[1] = 'M';
    // The largest image the dialogue accepts, 2^31 - 1 bytes plus at most 3 bytes of
    // padding per row, still fits the unsigned 32-bit file size.
    put_u32(header, 2, static_cast<std::uint32_t>(bmp_header_bytes + pixel_array_bytes));  // file size
    put_u32(header, 10, static_cast<std::uint32_t>(bmp_header_bytes));  // offset of the pixel array
    put_u32(header, 14, 40);                                            // size of the information header
    put_u32(header, 18, static_cast<std::uint32_t>(width));             // width
    put_u32(header, 22, static_cast<std::uint32_t>(height));            // height, positive: bottom-up
    put_u16(header, 26, 1);                                             // colour planes
    put_u16(header, 28, 24);                                            // bits per pixel
    // 30 compression (none), 34 pixel array size, 38 and 42 resolution,
    // 46 palette colours, 50 important colours: all 0.
    return header;
}

// The pixel array's row stride and size: the one place the padding is worked out.
struct pixel_array {
    std::size_t stride;
    std::size_t bytes;
};

pixel_array pixel_array_of(int width, int height)
{
    const std::size_t stride = bmp_stride(static_cast<std::size_t>(width));
    return {stride, stride * static_cast<std::size_t>(height)};
}

}  // namespace

int write_bmp(const unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t image_size = 0;  // 3*P, unused: the file holds the padded pixel array
    file_name name;
    if (!plan_image_file(width, height, base_name, ".bmp", image_size, name))
        return -1;
    const pixel_array pixels = pixel_array_of(width, height);
    const bmp_header header = make_header(width, height, pixels.bytes);

    const byte_buffer scratch = allocate_bytes(pixels.bytes);
    if (!scratch)
        return -1;
    pack_bmp(image, scratch.get(), static_cast<std::size_t>(width), static_cast<std::size_t>(height), pixels.stride);
    return write_file(name.data(), {{header.data(), header.size()}, {scratch.get(), pixels.bytes}});
}

int read_bmp(unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t unpadded_bytes = 0;  // 3*P
    file_name name;
    if (!plan_image_file(width, height, base_name, ".bmp", unpadded_bytes, name))
        return -1;
    const pixel_array pixels = pixel_array_of(width, height);

    const byte_buffer scratch = allocate_bytes(pixels.bytes);
    if (!scratch)
        return -1;
    bmp_header header;  // skipped: the typed size rules, whatever the header says
    const std::int64_t supplied =
        read_file(name.data(), {{header.data(), header.size()}, {scratch.get(), pixels.bytes}});
    if (supplied < 0)
        return -1;
    // Earlier versions wrote rows without padding; their files hold exactly 3*P bytes
    // of pixels, one byte count that a padded file of this size cannot have.
    const bool unpadded = static_cast<std::size_t>(supplied) == bmp_header_bytes + unpadded_bytes;
    unpack_bmp(scratch.get(), image, static_cast<std::size_t>(width), static_cast<std::size_t>(height),
               unpadded ? 3 * static_cast<std::size_t>(width) : pixels.stride);
    return 0;
}

}  // namespace rgbconv
