#include "file_io.hpp"

#include "layouts.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

namespace rgbconv {

namespace {

struct close_file {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using open_file = std::unique_ptr<std::FILE, close_file>;

// Blocks are large and moved once, so stdio's own buffer would only add a copy.
open_file open_unbuffered(const char* name, const char* mode)
{
    open_file file(std::fopen(name, mode));
    if (file)
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

}  // namespace

bool form_file_name(file_name& name, const char* base_name, const char* extension)
{
    const int length = std::snprintf(name.data(), name.size(), "%s%s", base_name, extension);
    return length >= 0 && static_cast<std::size_t>(length) < name.size();
}

bool plan_image_file(int width, int height, const char* base_name, const char* extension,
                     std::size_t& image_size, file_name& name)
{
    const std::int64_t bytes = image_bytes(width, height);
    if (bytes < 0 || !form_file_name(name, base_name, extension))
        return false;
    image_size = static_cast<std::size_t>(bytes);
    return true;
}

std::int64_t read_file(const char* name, std::initializer_list<block_to_read> blocks)
{
    open_file file = open_unbuffered(name, "rb");
    if (!file)
        return -1;
    std::int64_t supplied = 0;
    for (const block_to_read& block : blocks) {
        const std::size_t got = std::fread(block.data, 1, block.size, file.get());
        if (std::ferror(file.get()))
            return -1;
        std::memset(block.data + got, 0, block.size - got);
        supplied += static_cast<std::int64_t>(got);
    }
    return supplied;
}

int write_file(const char* name, std::initializer_list<block_to_write> blocks)
{
    open_file file = open_unbuffered(name, "wb");
    if (!file)
        return -1;
    for (const block_to_write& block : blocks) {
        if (std::fwrite(block.data, 1, block.size, file.get()) != block.size)
            return -1;
    }
    return std::fclose(file.release()) == 0 ? 0 : -1;
}

}  // namespace rgbconv
