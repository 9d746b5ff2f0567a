// The pixel- and line-interleaved files: the file's bytes are moved through a scratch
// buffer of the same 3*P bytes, packed from or unpacked into the planar image.

#include "byte_buffer.hpp"
#include "file_io.hpp"
#include "image_files.hpp"
#include "layouts.hpp"

namespace rgbconv {

namespace {

// pack_cpi, unpack_cli, ...: (from, to, width, height)
using layout_kernel = void (*)(const unsigned char*, unsigned char*, std::size_t, std::size_t);

// The file name and size are settled before memory is taken, and the whole file is read before the
// first byte is unpacked, so a failure in planning, allocation or reading returns -1 with image
// untouched.
int read_interleaved(unsigned char* image, int width, int height, const char* base_name,
                     const char* extension, layout_kernel unpack)
{
    std::size_t image_size = 0;
    file_name name;
    if (!plan_image_file(width, height, base_name, extension, image_size, name))
        return -1;
    // The kernel takes a source and a destination, so the file's bytes need an area of their own
    // beside image; it is released on every return.
    const byte_buffer scratch = allocate_bytes(image_size);
    if (!scratch || read_file(name.data(), {{scratch.get(), image_size}}) < 0)
        return -1;
    // The kernel is told no buffer sizes: image must have room for the whole picture. A negative
    // width or height would turn into a huge count in these casts, so the planning step must come
    // first.
    unpack(scratch.get(), image, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    return 0;
}

// The reverse path: image is only read, and the packing is complete in scratch before write_file
// is called.
int write_interleaved(const unsigned char* image, int width, int height, const char* base_name,
                      const char* extension, layout_kernel pack)
{
    std::size_t image_size = 0;
    file_name name;
    if (!plan_image_file(width, height, base_name, extension, image_size, name))
        return -1;
    const byte_buffer scratch = allocate_bytes(image_size);
    if (!scratch)
        return -1;
    pack(image, scratch.get(), static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    // What write_file returns is passed on unchanged as this function's result.
    return write_file(name.data(), {{scratch.get(), image_size}});
}

}  // namespace

int read_cpi(unsigned char* image, int width, int height, const char* base_name)
{
    return read_interleaved(image, width, height, base_name, ".cpi", unpack_cpi);
}

int write_cpi(const unsigned char* image, int width, int height, const char* base_name)
{
    return write_interleaved(image, width, height, base_name, ".cpi", pack_cpi);
}

int read_cli(unsigned char* image, int width, int height, const char* base_name)
{
    return read_interleaved(image, width, height, base_name, ".cli", unpack_cli);
}

int write_cli(const unsigned char* image, int width, int height, const char* base_name)
{
    return write_interleaved(image, width, height, base_name, ".cli", pack_cli);
}

}  // namespace rgbconv
