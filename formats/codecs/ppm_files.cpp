// PPM files: the header parsed and made in memory (ppm_header.hpp); the pixels, which
// lie as in a .cpi file after the header, read and written a band at a time.

#include <algorithm>
#include <array>
#include <vector>

#include "formats/codecs/layout_files.hpp"
#include "formats/codecs/ppm_header.hpp"

namespace rgbconv {

namespace {

failure read_ppm_header(const input_file& file, ppm_picture& picture)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, ppm_header_most_bytes, first_bytes))
        return f;
    parsed_ppm_header parsed = parse_ppm_header(first_bytes, known_length(file));
    if (!parsed.ok)
        return {stage::reading, file.name, std::move(parsed.reason)};
    picture = parsed.picture;
    return {};
}

// Samples of a largest value below 255 widen to the full range, as round(v * 255 / maxval);
// a sample past the largest value reads as 255.
void widen(const planar_band& planar, std::size_t pixels, unsigned maxval)
{
    std::array<unsigned char, 256> to{};
    for (unsigned v = 0; v < 256; ++v)
        to[v] = v >= maxval ? 255 : widened(v, maxval);
    for (unsigned char* plane : planar.plane)
        std::transform(plane, plane + pixels, plane, [&](unsigned char v) { return to[v]; });
}

}  // namespace

failure read_ppm_size(const input_file& file, std::int64_t& width, std::int64_t& height)
{
    return size_in_header(file, read_ppm_header, width, height);
}

std::uint64_t ppm_file_bytes(const image_geometry& g)
{
    return encode_ppm_header(g).size() + g.image_bytes;
}

sample_place ppm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, encode_ppm_header(g).size() + cpi_index(g, r, c, k)};
}

failure start_ppm_input(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    ppm_picture picture;
    if (failure f = read_ppm_header(file, picture))
        return f;
    if (failure f = header_disagreement(file, picture.width, picture.height, g))
        return f;
    in.pixels_at = picture.pixel_offset;
    in.maxval = picture.maxval;
    in.needed = picture.pixel_offset + g.image_bytes;  // what follows the pixels is ignored
    return {};
}

failure start_ppm_output(const image_output& out, const image_geometry& g)
{
    const std::string header = encode_ppm_header(g);
    if (failure f = write_extent(out.files.front(), 0, reinterpret_cast<const unsigned char*>(header.data()), header.size()))
        return f;
    return {};
}

failure read_ppm(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = 3 * b.pixels();
    const std::uint64_t offset = in.pixels_at + cpi_index(g, b.row, b.column, 0);
    unsigned char* const bytes = placed(memory.file_area, offset);
    if (failure f = read_extent(in.files.front(), offset, bytes, size))
        return f;
    unpack_cpi(bytes, memory.planar, b.pixels());
    if (in.maxval != 255)
        widen(memory.planar, b.pixels(), in.maxval);
    return {};
}

failure write_ppm(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = 3 * b.pixels();
    const std::uint64_t offset = ppm_place(g, b.row, b.column, 0).offset;
    unsigned char* const bytes = placed(memory.file_area, offset);
    pack_cpi(memory.planar, bytes, b.pixels());
    if (failure f = write_extent(out.files.front(), offset, bytes, size))
        return f;
    return {};
}

}  // namespace rgbconv
