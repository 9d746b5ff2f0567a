#pragma once
// The run-length encoded pixels of an 8- or 4-bit BMP file (BI_RLE8, BI_RLE4), decoded
// front to back as the file holds them: rows from the bottom, each from the left. A
// run repeats a palette index (in RLE4 two, in turn); an escape ends the row, ends the
// picture, moves the position right and up (a delta), or gives indexes one by one.
// Pixels that the runs leave out are index 0; those a run puts past the end of its row
// are dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/files/file_io.hpp"

namespace rgbconv {

class rle_decoder {
public:
    // Pixels of 8 or 4 bits, `width` x `height`, from byte `offset` of `file`.
    void start(unsigned bits, std::uint64_t width, std::uint64_t height, std::uint64_t offset);

    // The indexes of pixels [column, column + count) of row `file_row`, counted as the
    // file counts them (from the bottom). Rows are asked for in the file's order, each
    // from its first pixel on. Fails where the data runs past the picture, ends early or
    // cannot be read.
    failure decode(const input_file& file, std::uint64_t file_row, std::uint64_t column, std::size_t count,
                   unsigned char* indexes);

private:
    failure next_byte(const input_file& file, unsigned char& byte);
    failure next_code(const input_file& file);
    failure next_pixel(const input_file& file, unsigned char& index);
    failure take_run_pixel(const input_file& file, unsigned char& index);
    failure end_row(const input_file& file);
    std::string where() const;

    unsigned bits_ = 8;
    std::uint64_t width_ = 0, height_ = 0;
    std::uint64_t row_ = 0, column_ = 0;  // the next pixel
    bool ended_ = false;                  // the picture's end: every pixel after is 0
    bool filling_ = false;                // pixels before (fill_row_, fill_column_) are 0
    std::uint64_t fill_row_ = 0, fill_column_ = 0;
    std::uint64_t run_ = 0;               // pixels left in the current run
    bool absolute_ = false;               // of indexes read one by one, else repeated
    unsigned char value_ = 0;             // the repeated byte, or the absolute byte being read
    bool low_nibble_ = false;             // RLE4: the next index is the low half of value_
    bool padded_ = false;                 // an absolute run of an odd number of bytes
    // The bytes read ahead.
    std::vector<unsigned char> buffer_;
    std::uint64_t buffer_at_ = 0;
    std::size_t taken_ = 0;
};

}  // namespace rgbconv
