// PPM files: the header parsed and made in memory (ppm_header.hpp); the pixels, which
// lie as in a .cpi file after the header, read and written a band at a time.

#include <algorithm>
#include <array>
#include <vector>

#include "formats/codecs/ppm_header.hpp"
#include "formats/codecs/kernels.hpp"
#include "formats/codecs/short_streams.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

result<ppm_picture> read_ppm_header(const input_file& file)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, ppm_header_most_bytes, first_bytes))
        return f;
    result<ppm_picture> parsed = parse_ppm_header(first_bytes, known_length(file));
    if (!parsed)
        return named(parsed.error(), file.name);
    return parsed;
}

// Samples of a largest value below 255 widen to the full range, as round(v * 255 / maxval);
// a sample past the largest value reads as 255.
class ppm_reader final : public image_reader {
public:
    ppm_reader(const image_input& in, const image_geometry& g, const ppm_picture& picture)
        : file_(in.files.front()), g_(g), pixels_at_(picture.pixel_offset), maxval_(picture.maxval)
    {
        for (unsigned v = 0; v < widening_.size(); ++v)
            widening_[v] = v >= maxval_ ? 255 : widened(v, maxval_);
    }

    failure read(const band& b, band_memory memory) override
    {
        const std::size_t size = rgb24.pixel_bytes() * b.pixels();
        const std::uint64_t offset = pixels_at_ + cpi_index(g_, b.row, b.column, 0);
        unsigned char* const bytes = placed(memory.file_area, offset);
        if (failure f = read_extent(file_, offset, bytes, size))
            return f;
        if (failure f = stream_ended_before(file_, offset + size, {pixels_at_, rgb24.pixel_bytes() * g_.width, false}, g_,
                                            pixels_at_ + g_.image_bytes))
            return f;
        unpack_cpi(bytes, memory.planar, b.pixels());
        if (maxval_ != 255)
            for (std::size_t k = 0; k < rgb24.channels(); ++k) {
                unsigned char* const plane = memory.planar.plane[k];
                std::transform(plane, plane + b.pixels(), plane, [&](unsigned char v) { return widening_[v]; });
            }
        return {};
    }

private:
    const input_file& file_;
    image_geometry g_;
    std::uint64_t pixels_at_;  // where the pixels start
    unsigned maxval_;          // the largest sample value
    std::array<unsigned char, 256> widening_{};
};

failure write_ppm_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = rgb24.pixel_bytes() * b.pixels();
    const std::uint64_t offset = ppm_place(g, b.row, b.column, 0).offset;
    unsigned char* const bytes = placed(memory.file_area, offset);
    pack_cpi(memory.planar, bytes, b.pixels());
    return write_extent(out.files.front(), offset, bytes, size);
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

opened_reader read_ppm(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    result<ppm_picture> picture = read_ppm_header(file);
    if (!picture)
        return picture.error();
    if (failure f = header_disagreement(file, picture->width, picture->height, g))
        return f;
    in.needed = picture->pixel_offset + g.image_bytes;  // what follows the pixels is ignored
    return std::make_unique<ppm_reader>(in, g, *picture);
}

opened_writer write_ppm(const image_output& out, const image_geometry& g)
{
    const std::string header = encode_ppm_header(g);
    if (failure f = write_extent(out.files.front(), 0, reinterpret_cast<const unsigned char*>(header.data()), header.size()))
        return f;
    return std::make_unique<band_writer<write_ppm_band>>(out, g);
}

}  // namespace rgbconv
