// The whole menu dialogue on arbitrary input, in a scratch directory that holds a small
// image in every layout, with working images limited to 3 x 64 x 64 bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogue.hpp"

namespace {

namespace fs = std::filesystem;

void write_seed_files()
{
    // A 4 x 3 image (36 bytes) under the base name "lena", in every input layout.
    const std::string image(36, '\x5a');
    for (const char* name : {"lena.rgb", "lena.cpi", "lena.cli"})
        std::ofstream(name, std::ios::binary) << image;
    for (const char* name : {"lena.r", "lena.g", "lena.b"})
        std::ofstream(name, std::ios::binary) << image.substr(0, 12);
    std::ofstream("lena.bmp", std::ios::binary) << std::string(54, 'B') << image;
}

fs::path scratch_directory;

void remove_scratch_directory()
{
    std::error_code ignored;
    fs::remove_all(scratch_directory, ignored);
}

void reset_scratch_directory()
{
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        fs::remove_all(entry.path());
    write_seed_files();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (fs::temp_directory_path() / "rgbconv-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
        std::abort();
    scratch_directory = pattern;
    std::atexit(remove_scratch_directory);
    write_seed_files();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static unsigned runs = 0;
    if (++runs % 1000 == 0)
        reset_scratch_directory();

    // Names stay inside the scratch directory: no path separators reach the dialogue.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& ch : input)
        if (ch == '/')
            ch = '_';

    std::istringstream in(input);
    std::ostringstream out, err;
    rgbconv::conversion_limits limits;
    limits.max_image_bytes = 3 * 64 * 64;
    const int status = rgbconv::run_dialogue(in, out, err, limits);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
