// Netpbm files: the header parsed and made in memory (netpbm_header.hpp); the pixels,
// which lie after it as in a .cpi file of their sample format, read and written a band
// at a time. Any of P5, P6 and P7 is read whatever the file's name says, as netpbm's own
// programs read them; a PGM, PPM or PAM file is written as its name says.

#include <memory>
#include <optional>
#include <vector>

#include "formats/codecs/netpbm_header.hpp"
#include "formats/codecs/sample_kernels.hpp"
#include "formats/codecs/short_streams.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

result<netpbm_picture> read_netpbm_header(const input_file& file)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, netpbm_header_most_bytes, first_bytes))
        return f;
    result<netpbm_picture> parsed = parse_netpbm_header(first_bytes, known_length(file));
    if (!parsed)
        return named(parsed.error(), file.name);
    return parsed;
}

// Samples of a largest value other than 255 and 65535 scaled to the whole range of their
// bytes where they lie, before they are unpacked: one-byte ones to round(v * 255 / maxval),
// two-byte ones to round(v * 65535 / maxval), which a band of one-byte samples then holds
// as every two-byte sample, round(w / 257). A sample past the largest value reads as the
// largest.
class sample_scaling {
public:
    sample_scaling(unsigned maxval, std::size_t sample_bytes) : two_bytes_(sample_bytes == 2)
    {
        const std::uint64_t most = two_bytes_ ? 65535 : 255;
        scaled_.resize(most + 1);
        for (std::uint64_t v = 0; v <= most; ++v)
            scaled_[v] = static_cast<std::uint16_t>(v >= maxval ? most : (2 * v * most + maxval) / (2 * maxval));
    }

    void apply(unsigned char* bytes, std::size_t samples) const
    {
        if (!two_bytes_) {
            for (std::size_t i = 0; i < samples; ++i)
                bytes[i] = static_cast<unsigned char>(scaled_[bytes[i]]);
            return;
        }
        for (std::size_t i = 0; i < samples; ++i) {
            unsigned char* const at = bytes + 2 * i;
            const std::uint16_t v = scaled_[static_cast<unsigned>(at[0] << 8 | at[1])];
            at[0] = static_cast<unsigned char>(v >> 8);
            at[1] = static_cast<unsigned char>(v);
        }
    }

private:
    bool two_bytes_;
    std::vector<std::uint16_t> scaled_;  // of each value a sample's bytes can hold
};

class netpbm_reader final : public image_reader {
public:
    netpbm_reader(const image_input& in, const image_geometry& g, const netpbm_picture& picture)
        : file_(in.files.front()),
          g_(g),
          picture_(picture),
          samples_(netpbm_samples(picture.pixels)),
          needed_(in.needed)
    {
        if (picture.maxval != picture.pixels.most_value())
            scaling_.emplace(picture.maxval, picture.pixels.sample_bytes);
    }

    pixel_format holds() const override { return picture_.pixels; }

    failure read(const band& b, band_memory memory) override
    {
        const std::size_t pixel_bytes = samples_.pixel_bytes();
        const std::size_t size = pixel_bytes * b.pixels();
        const std::uint64_t offset = picture_.pixel_offset + (b.row * g_.width + b.column) * pixel_bytes;
        unsigned char* const bytes = placed(memory.file_area, offset);
        if (failure f = read_extent(file_, offset, bytes, size))
            return f;
        if (failure f = stream_ended_before(file_, offset + size, {picture_.pixel_offset, pixel_bytes * g_.width, false},
                                            g_, needed_))
            return f;
        if (scaling_)
            scaling_->apply(bytes, b.pixels() * samples_.samples);
        unpack_pixels(bytes, samples_, memory.planar, 0, b.pixels());
        return {};
    }

private:
    const input_file& file_;
    image_geometry g_;
    netpbm_picture picture_;
    sample_format samples_;  // how the file's samples lie
    std::uint64_t needed_;   // the header's and the pixels' bytes
    std::optional<sample_scaling> scaling_;
};

class netpbm_writer final : public image_writer {
public:
    netpbm_writer(const image_output& out, const image_geometry& g, const pixel_format& pixels, std::uint64_t pixels_at)
        : file_(out.files.front()), g_(g), samples_(netpbm_samples(pixels)), pixels_at_(pixels_at)
    {
    }

    failure write(const band& b, band_memory memory) override
    {
        const std::size_t pixel_bytes = samples_.pixel_bytes();
        const std::uint64_t offset = pixels_at_ + (b.row * g_.width + b.column) * pixel_bytes;
        unsigned char* const bytes = placed(memory.file_area, offset);
        pack_pixels(memory.planar, 0, b.pixels(), samples_, bytes);
        return write_extent(file_, offset, bytes, pixel_bytes * b.pixels());
    }

private:
    const output_file& file_;
    image_geometry g_;
    sample_format samples_;
    std::uint64_t pixels_at_;  // where the pixels start
};

opened_writer open_netpbm_writer(const image_output& out, const image_geometry& g, netpbm_kind kind)
{
    const pixel_format pixels = netpbm_pixels(kind, out.band);
    const std::string header = encode_netpbm_header(kind, g, pixels);
    if (failure f = write_extent(out.files.front(), 0, reinterpret_cast<const unsigned char*>(header.data()), header.size()))
        return f;
    return std::make_unique<netpbm_writer>(out, g, pixels, header.size());
}

// The header rgbconv writes for 8-bit samples of colour, or of grey in a PGM file.
std::uint64_t written_header_bytes(netpbm_kind kind, const image_geometry& g)
{
    return encode_netpbm_header(kind, g, netpbm_pixels(kind, rgb24)).size();
}

}  // namespace

opened_reader read_netpbm(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    result<netpbm_picture> picture = read_netpbm_header(file);
    if (!picture)
        return picture.error();
    if (failure f = header_disagreement(file, picture->width, picture->height, g))
        return f;
    std::uint64_t pixel_bytes = 0;
    if (__builtin_mul_overflow(g.plane_bytes, picture->pixels.pixel_bytes(), &pixel_bytes) ||
        __builtin_add_overflow(pixel_bytes, picture->pixel_offset, &in.needed))
        return failure{stage::reading, file.name, "its header describes more bytes than a file holds"};
    // What follows the pixels is ignored.
    return std::make_unique<netpbm_reader>(in, g, *picture);
}

failure read_netpbm_size(const input_file& file, std::int64_t& width, std::int64_t& height)
{
    return size_in_header(file, read_netpbm_header, width, height);
}

opened_writer write_pgm(const image_output& out, const image_geometry& g)
{
    return open_netpbm_writer(out, g, netpbm_kind::pgm);
}

opened_writer write_ppm(const image_output& out, const image_geometry& g)
{
    return open_netpbm_writer(out, g, netpbm_kind::ppm);
}

opened_writer write_pam(const image_output& out, const image_geometry& g)
{
    return open_netpbm_writer(out, g, netpbm_kind::pam);
}

std::uint64_t pgm_file_bytes(const image_geometry& g)
{
    return written_header_bytes(netpbm_kind::pgm, g) + g.plane_bytes;
}

std::uint64_t ppm_file_bytes(const image_geometry& g)
{
    return written_header_bytes(netpbm_kind::ppm, g) + g.image_bytes;
}

std::uint64_t pam_file_bytes(const image_geometry& g)
{
    return written_header_bytes(netpbm_kind::pam, g) + g.image_bytes;
}

sample_place pgm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t)
{
    return {0, written_header_bytes(netpbm_kind::pgm, g) + plane_file_index(g, r, c)};
}

sample_place ppm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, written_header_bytes(netpbm_kind::ppm, g) + cpi_index(g, r, c, k)};
}

sample_place pam_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k)
{
    return {0, written_header_bytes(netpbm_kind::pam, g) + cpi_index(g, r, c, k)};
}

}  // namespace rgbconv
