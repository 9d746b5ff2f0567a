#pragma once
// Whole-block transfers between byte buffers and files. Each call opens its file,
// moves its blocks in order with one transfer each, and closes it before returning.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace rgbconv {

// A file name formed from a base name: at most 127 characters and the terminator.
using file_name = std::array<char, 128>;

// base_name followed by extension (".rgb"); false when the result would not fit.
bool form_file_name(file_name& name, const char* base_name, const char* extension);

// The 3*P bytes of a width x height image and the name of its file; false when the
// size is negative or the name would not fit.
bool plan_image_file(int width, int height, const char* base_name, const char* extension,
                     std::size_t& image_size, file_name& name);

struct block_to_read {
    unsigned char* data;
    std::size_t size;
};

struct block_to_write {
    const unsigned char* data;
    std::size_t size;
};

// Fills the blocks in order from the file. Bytes past its end are set to zero.
// Returns the number of bytes the file supplied, or -1 when it cannot be opened or a
// read fails other than by reaching the end (the name is a directory, say).
std::int64_t read_file(const char* name, std::initializer_list<block_to_read> blocks);

// Creates or truncates the file and writes the blocks in order. Returns 0, or -1 when
// it cannot be opened, a write does not complete or closing fails.
int write_file(const char* name, std::initializer_list<block_to_write> blocks);

}  // namespace rgbconv
