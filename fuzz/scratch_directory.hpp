#pragma once
// The fuzzers' working directory: a fresh temporary directory that holds a small image
// in every layout under the base name "lena", emptied and filled again now and then,
// and removed at exit.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/codecs/bmp_header.hpp"
#include "formats/codecs/netpbm_header.hpp"

namespace rgbconv::fuzz {

inline void write_seed_files()
{
    // A 4 x 3 image (36 bytes) under the base name "lena", in every input layout.
    const std::string image(36, '\x5a');
    for (const char* name : {"lena.rgb", "lena.cpi", "lena.cli"})
        std::ofstream(name, std::ios::binary) << image;
    for (const char* name : {"lena.r", "lena.g", "lena.b"})
        std::ofstream(name, std::ios::binary) << image.substr(0, 12);
    // Its rows of 12 bytes need no padding.
    const bmp_header header = encode_bmp_header(*make_geometry(4, 3));
    std::ofstream("lena.bmp", std::ios::binary) << std::string(header.begin(), header.end()) << image;
    std::ofstream("lena.ppm", std::ios::binary) << encode_netpbm_header(netpbm_kind::ppm, *make_geometry(4, 3), rgb24) << image;
}

inline std::filesystem::path& scratch_directory()
{
    static std::filesystem::path path;
    return path;
}

inline void remove_scratch_directory()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory(), ignored);
}

// Makes the directory and moves into it; once at start-up.
inline void enter_scratch_directory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rgbconv-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
        std::abort();
    scratch_directory() = pattern;
    std::atexit(remove_scratch_directory);
    write_seed_files();
}

// Every 1000 runs, the directory as it was at the start.
inline void refresh_scratch_directory()
{
    static unsigned runs = 0;
    if (++runs % 1000 != 0)
        return;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(entry.path());
    write_seed_files();
}

}  // namespace rgbconv::fuzz
