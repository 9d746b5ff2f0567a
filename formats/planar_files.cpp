// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its three planes, one each.

#include "file_io.hpp"
#include "image_files.hpp"

namespace rgbconv {

namespace {

constexpr const char* plane_extensions[3] = {".r", ".g", ".b"};

// The size of one plane and all three file names, formed before any file is opened.
bool plan_plane_files(int width, int height, const char* base_name, std::size_t& plane, file_name (&names)[3])
{
    std::size_t image_size = 0;
    for (std::size_t k = 0; k < 3; ++k)
        if (!plan_image_file(width, height, base_name, plane_extensions[k], image_size, names[k]))
            return false;
    plane = image_size / 3;
    return true;
}

}  // namespace

int read_rgb(unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t image_size = 0;
    file_name name;
    if (!plan_image_file(width, height, base_name, ".rgb", image_size, name))
        return -1;
    return read_file(name.data(), {{image, image_size}}) < 0 ? -1 : 0;
}

int write_rgb(const unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t image_size = 0;
    file_name name;
    if (!plan_image_file(width, height, base_name, ".rgb", image_size, name))
        return -1;
    return write_file(name.data(), {{image, image_size}});
}

int read_planes(unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t plane = 0;
    file_name names[3];
    if (!plan_plane_files(width, height, base_name, plane, names))
        return -1;
    for (std::size_t k = 0; k < 3; ++k)
        if (read_file(names[k].data(), {{image + k * plane, plane}}) < 0)
            return -1;
    return 0;
}

int write_planes(const unsigned char* image, int width, int height, const char* base_name)
{
    std::size_t plane = 0;
    file_name names[3];
    if (!plan_plane_files(width, height, base_name, plane, names))
        return -1;
    for (std::size_t k = 0; k < 3; ++k)
        if (write_file(names[k].data(), {{image + k * plane, plane}}) < 0)
            return -1;
    return 0;
}

}  // namespace rgbconv
