#include "formats/codecs/bmp_rle.hpp"

#include <algorithm>

namespace rgbconv {

namespace {

constexpr std::size_t read_ahead = 64 * 1024;

}  // namespace

void rle_decoder::start(unsigned bits, std::uint64_t width, std::uint64_t height, std::uint64_t offset)
{
    *this = rle_decoder{};
    bits_ = bits;
    width_ = width;
    height_ = height;
    buffer_at_ = offset;
}

std::string rle_decoder::where() const
{
    return "row " + std::to_string(height_ - 1 - row_) + ", column " + std::to_string(column_);
}

failure rle_decoder::next_byte(const input_file& file, unsigned char& byte)
{
    if (taken_ == buffer_.size()) {
        buffer_at_ += buffer_.size();
        taken_ = 0;
        buffer_.clear();
        if (buffer_at_ < known_length(file)) {
            buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(read_ahead, known_length(file) - buffer_at_)));
            if (failure f = read_extent(file, buffer_at_, buffer_.data(), buffer_.size()))
                return f;
            // A stream's end is found by reading it.
            buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), known_length(file) - buffer_at_)));
        }
        if (buffer_.empty())
            return {stage::reading, file.name,
                    "the run-length encoded pixels end at byte " + std::to_string(buffer_at_) + ", before " + where()};
    }
    byte = buffer_[taken_++];
    return {};
}

failure rle_decoder::take_run_pixel(const input_file& file, unsigned char& index)
{
    --run_;
    if (absolute_ && !low_nibble_)
        if (failure f = next_byte(file, value_))
            return f;
    index = bits_ == 8 ? value_ : low_nibble_ ? value_ & 0x0F : value_ >> 4;
    if (bits_ == 4)
        low_nibble_ = !low_nibble_;
    // An absolute run ends on a 16-bit boundary.
    unsigned char pad = 0;
    return run_ == 0 && absolute_ && padded_ ? next_byte(file, pad) : failure{};
}

// Reads the next code and takes it up: a run, or an escape.
failure rle_decoder::next_code(const input_file& file)
{
    unsigned char count = 0, code = 0;
    if (failure f = next_byte(file, count))
        return f;
    if (failure f = next_byte(file, code))
        return f;
    low_nibble_ = false;
    if (count > 0) {  // a run of `count` pixels of `code`
        run_ = count, absolute_ = false, value_ = code;
        return {};
    }
    switch (code) {
    case 0:  // the end of the row: the rest of it is 0
        filling_ = true, fill_row_ = row_ + 1, fill_column_ = 0;
        break;
    case 1:  // the end of the picture
        ended_ = true;
        break;
    case 2: {  // move right (at most to the row's end) and up
        unsigned char right = 0, up = 0;
        if (failure f = next_byte(file, right))
            return f;
        if (failure f = next_byte(file, up))
            return f;
        if (row_ + up >= height_)
            return {stage::reading, file.name,
                    "a move of " + std::to_string(right) + " right and " + std::to_string(up) + " up at " + where() +
                        " leaves the picture"};
        // A move at the end of a row counts from the row's start.
        const std::uint64_t from = column_ == width_ ? 0 : column_;
        filling_ = true, fill_row_ = row_ + up, fill_column_ = std::min(from + right, width_);
        break;
    }
    default:  // `code` indexes one by one
        run_ = code, absolute_ = true;
        padded_ = (bits_ == 8 ? code : (code + 1u) / 2) % 2 != 0;
        break;
    }
    return {};
}

failure rle_decoder::next_pixel(const input_file& file, unsigned char& index)
{
    for (;;) {
        if (ended_ || (filling_ && (row_ < fill_row_ || (row_ == fill_row_ && column_ < fill_column_)))) {
            index = 0;
            return {};
        }
        filling_ = false;
        if (run_ > 0)
            return take_run_pixel(file, index);
        if (failure f = next_code(file))
            return f;
    }
}

// At the end of a row, where its data ends: the codes up to the escape that ends the
// row or the picture, or a move to a row further up. Pixels that runs put past the
// row's end fall outside the picture (some writers encode the row's padding too).
failure rle_decoder::end_row(const input_file& file)
{
    while (!ended_ && !(filling_ && fill_row_ > row_)) {
        for (unsigned char dropped = 0; run_ > 0;)
            if (failure f = take_run_pixel(file, dropped))
                return f;
        if (failure f = next_code(file))
            return f;
    }
    ++row_;
    column_ = 0;
    return {};
}

failure rle_decoder::decode(const input_file& file, std::uint64_t file_row, std::uint64_t column, std::size_t count,
                            unsigned char* indexes)
{
    if (column_ == width_ && file_row == row_ + 1 && column == 0)
        if (failure f = end_row(file))
            return f;
    if (file_row != row_ || column != column_)
        return {stage::reading, file.name, "pixels asked for out of the file's order"};
    for (std::size_t i = 0; i < count; ++i) {
        if (failure f = next_pixel(file, indexes[i]))
            return f;
        ++column_;
    }
    return {};
}

}  // namespace rgbconv
