// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its three planes, one each.

#include "file_io.hpp"
#include "image_files.hpp"
#include "layouts.hpp"

namespace rgbconv {

namespace {
constexpr const char* plane_extensions[3] = {".r", ".g", ".b"};
}

int read_rgb(unsigned char* image, int width, int height, const char* base_name)
{
    const std::int64_t bytes = image_bytes(width, height);
    file_name name;
    if (bytes < 0 || !form_file_name(name, base_name, ".rgb"))
        return -1;
    return read_file(name.data(), {{image, static_cast<std::size_t>(bytes)}}) < 0 ? -1 : 0;
}

int write_rgb(const unsigned char* image, int width, int height, const char* base_name)
{
    const std::int64_t bytes = image_bytes(width, height);
    file_name name;
    if (bytes < 0 || !form_file_name(name, base_name, ".rgb"))
        return -1;
    return write_file(name.data(), {{image, static_cast<std::size_t>(bytes)}});
}

int read_planes(unsigned char* image, int width, int height, const char* base_name)
{
    const std::int64_t bytes = image_bytes(width, height);
    file_name names[3];
    for (int k = 0; k < 3; ++k)
        if (!form_file_name(names[k], base_name, plane_extensions[k]))
            return -1;
    if (bytes < 0)
        return -1;
    const std::size_t plane = static_cast<std::size_t>(bytes) / 3;
    for (std::size_t k = 0; k < 3; ++k)
        if (read_file(names[k].data(), {{image + k * plane, plane}}) < 0)
            return -1;
    return 0;
}

int write_planes(const unsigned char* image, int width, int height, const char* base_name)
{
    const std::int64_t bytes = image_bytes(width, height);
    file_name names[3];
    for (int k = 0; k < 3; ++k)
        if (!form_file_name(names[k], base_name, plane_extensions[k]))
            return -1;
    if (bytes < 0)
        return -1;
    const std::size_t plane = static_cast<std::size_t>(bytes) / 3;
    for (std::size_t k = 0; k < 3; ++k)
        if (write_file(names[k].data(), {{image + k * plane, plane}}) < 0)
            return -1;
    return 0;
}

}  // namespace rgbconv
