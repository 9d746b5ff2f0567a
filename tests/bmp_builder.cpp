/*
 * Assembles BMP files in memory from a set of fields, writing them as given without checking them.
 * Headers come first, then the pixel data, whose length bmp_file passes down for the file size
 * field. Rows are laid out by bmp_rows from a callback, and planar pictures go through it too,
 * packed into one number per pixel.
 */
#include "bmp_builder.hpp"

#include <cstdlib>

namespace rgbconv::test {

void put_little_endian(bytes& to, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        if (at + static_cast<std::size_t>(i) < to.size())
            to[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

bytes bmp_headers(const bmp_fields& f, std::uint64_t pixel_bytes)
{
    const bool core = f.info_size == 12;
    bytes file(14 + f.info_size, 0);
    const auto put = [&](std::size_t at, std::uint64_t value, int size) { put_little_endian(file, at, value, size); };
    file[0] = static_cast<unsigned char>(f.signature[0]);
    file[1] = static_cast<unsigned char>(f.signature[1]);
    put(14, f.info_size, 4);
    const auto width = static_cast<std::uint32_t>(f.width), height = static_cast<std::uint32_t>(f.height);
    if (core) {
        put(18, width, 2), put(20, height, 2), put(22, f.planes, 2), put(24, f.bits, 2);
    } else {
        put(18, width, 4), put(22, height, 4), put(26, f.planes, 2), put(28, f.bits, 2);
        put(30, f.compression, 4), put(46, f.colours_used, 4);
    }
    // Masks start at 54, right after a 40-byte header, where the file must grow by 4 bytes for
    // each. A 108-byte header already has that room; after a 12-byte one it lies past the end and
    // put drops them.
    for (std::size_t k = 0; k < f.masks.size(); ++k) {
        if (f.info_size == 40)
            file.resize(54 + 4 * (k + 1), 0);
        put(54 + 4 * k, f.masks[k], 4);
    }
    for (const bgr& entry : f.palette) {
        file.insert(file.end(), {entry.blue, entry.green, entry.red});
        if (!core)
            file.push_back(0);
    }
    file.resize(file.size() + f.gap, 0);
    // A pixel_offset that is set changes the header fields only; the data still follows the gap.
    const std::uint64_t offset = f.pixel_offset != 0 ? f.pixel_offset : file.size();
    put(2, offset + pixel_bytes, 4);
    put(10, offset, 4);
    return file;
}

bytes bmp_file(const bmp_fields& f, const bytes& pixel_data)
{
    bytes file = bmp_headers(f, pixel_data.size());
    file.insert(file.end(), pixel_data.begin(), pixel_data.end());
    return file;
}

bytes bmp_rows(unsigned bits, std::int32_t width, std::int32_t height,
               const std::function<std::uint32_t(int r, int c)>& value)
{
    const int rows = std::abs(height);
    // Rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 =
    // 16 bytes.
    const std::size_t stride = (bits * static_cast<std::size_t>(width) + 31) / 32 * 4;
    bytes data;
    for (int line = 0; line < rows; ++line) {
        const int r = height < 0 ? line : rows - 1 - line;
        bytes row(stride, 0);
        for (int c = 0; c < width; ++c) {
            const std::uint32_t v = value(r, c);
            const std::size_t bit = static_cast<std::size_t>(c) * bits;
            // With 4 bits, pixel 0 shifts by 4 and pixel 1 by 0. A value wider than its bits would
            // run into the pixel before.
            if (bits < 8)
                row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | v << (8 - bits - bit % 8));
            else
                for (std::size_t j = 0; j < bits / 8; ++j)
                    row[bit / 8 + j] = static_cast<unsigned char>(v >> (8 * j));
        }
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

bytes bmp_24_bit_rows(const bytes& planar, std::int32_t width, std::int32_t height)
{
    const auto plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(std::abs(height));
    return bmp_rows(24, width, height, [&](int r, int c) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c);
        // Red goes highest because bmp_rows stores the low byte, here blue, first.
        return std::uint32_t{planar[at]} << 16 | std::uint32_t{planar[plane + at]} << 8 | planar[2 * plane + at];
    });
}

}  // namespace rgbconv::test
