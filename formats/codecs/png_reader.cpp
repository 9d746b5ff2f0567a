// PNG files read through libspng, row by row as they lie: every colour type and bit
// depth, each pixel kept as the file holds it (grey or colour, alpha, 8 or 16 bits) and
// given to the band in the band's format, through a callback that reads the file at a
// running offset, so that pipes work.

#if RGBCONV_HAS_SPNG

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <spng.h>

#include "formats/codecs/png_context.hpp"
#include "formats/codecs/png_pixels.hpp"
#include "formats/codecs/sample_kernels.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

// Ancillary chunks are read past and dropped; these bound the memory spng gives them.
constexpr std::size_t most_chunk_bytes = std::size_t{1} << 26;
constexpr std::size_t most_cached_chunk_bytes = std::size_t{1} << 26;

// Where Adam7's passes start in each block of 8 x 8 pixels, and their steps.
struct adam7_pass {
    std::uint32_t column, column_step;
};
constexpr adam7_pass adam7[7] = {{0, 8}, {4, 8}, {0, 4}, {2, 4}, {0, 2}, {1, 2}, {0, 1}};

// The bytes of an input read in order at a running offset; the end of the file, or
// what failed, kept for the reason.
struct png_source {
    const input_file* file;
    std::uint64_t offset = 0;
    bool ended = false;
    failure failed;
};

int read_png_bytes(spng_ctx*, void* user, void* to, std::size_t length)
{
    png_source& source = *static_cast<png_source*>(user);
    if (failure f = read_extent(*source.file, source.offset, static_cast<unsigned char*>(to), length)) {
        source.failed = std::move(f);
        return SPNG_IO_ERROR;
    }
    source.offset += length;
    if (source.offset > known_length(*source.file)) {  // read_extent filled the bytes past the end with zeros
        source.ended = true;
        return SPNG_IO_EOF;
    }
    return 0;
}

// The format libspng decodes a file's pixels to, so that every one of them is kept:
// the file's own samples where it has no tRNS and no palette and is of 8 or 16 bits,
// else expanded, host-endian either way.
int decoded_format(const spng_ihdr& ihdr, const pixel_format& held)
{
    if (ihdr.color_type != png_colour_type::palette && ihdr.bit_depth >= 8 &&
        held.alpha == (ihdr.color_type == png_colour_type::grey_alpha || ihdr.color_type == png_colour_type::colour_alpha))
        return SPNG_FMT_PNG;
    if (held.grey())
        return held.sample_bytes == 2 ? SPNG_FMT_GA16 : held.alpha ? SPNG_FMT_GA8 : SPNG_FMT_G8;
    if (held.sample_bytes == 2)
        return SPNG_FMT_RGBA16;
    return held.alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
}

// Reads a PNG file's rows in order, each decoded as it holds its pixels (png_pixels.hpp)
// and unpacked into the band in the band's format; an interlaced picture is decoded
// whole on the first band, its passes put in place.
class png_reader final : public image_reader {
public:
    png_reader(const input_file& file, const image_geometry& g) : g_(g) { source_.file = &file; }

    failure open(std::int64_t& width, std::int64_t& height)
    {
        // Every chunk's CRC is checked, the IDAT chunks' among them, and they cover every
        // deflated byte: the Adler-32 of the inflated bytes would only check zlib again.
        ctx_.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
        if (!ctx_)
            return system_failure(stage::allocation, {}, ENOMEM);
        spng_set_image_limits(ctx_.get(), 0x7fffffff, 0x7fffffff);
        spng_set_chunk_limits(ctx_.get(), most_chunk_bytes, most_cached_chunk_bytes);
        if (int error = spng_set_png_stream(ctx_.get(), read_png_bytes, &source_))
            return bad_file(error);
        if (int error = spng_get_ihdr(ctx_.get(), &ihdr_))
            return bad_file(error);
        width = ihdr_.width;
        height = ihdr_.height;
        return {};
    }

    // Called once the size is checked: reads the chunks up to the pixels.
    failure start()
    {
        spng_trns trns{};
        const int trns_error = spng_get_trns(ctx_.get(), &trns);
        if (trns_error != 0 && trns_error != SPNG_ECHUNKAVAIL)
            return bad_file(trns_error);
        const bool has_trns = trns_error == 0;
        held_ = png_pixels_held(ihdr_.color_type, ihdr_.bit_depth, has_trns);
        decoded_ = png_samples(held_, native_big_endian);
        const int flags = SPNG_DECODE_PROGRESSIVE | (has_trns ? SPNG_DECODE_TRNS : 0);
        if (int error = spng_decode_image(ctx_.get(), nullptr, 0, decoded_format(ihdr_, held_), flags))
            return bad_file(error);
        row_.resize(decoded_.pixel_bytes() * g_.width);
        return {};
    }

    pixel_format holds() const override { return held_; }

    failure read(const band& b, band_memory memory) override
    {
        if (ihdr_.interlace_method != 0 && !picture_)
            if (failure f = decode_picture(memory.planar.format))
                return f;
        const sample_format& pixels = picture_ ? kept_ : decoded_;
        const std::size_t pixel_bytes = pixels.pixel_bytes();
        for (std::size_t i = 0; i < b.rows; ++i) {
            const unsigned char* row = row_.data();
            if (picture_)
                row = picture_.get() + (b.row + i) * pixel_bytes * g_.width;
            else if (b.column == 0)
                if (failure f = decode_scanline(row_.data()))
                    return f;
            unpack_pixels(row + pixel_bytes * b.column, pixels, memory.planar, i * b.columns, b.columns);
        }
        return {};
    }

    bool front_to_back_only() const override { return true; }

private:
    static constexpr bool native_big_endian = std::endian::native == std::endian::big;

    failure bad_file(int error) const
    {
        if (source_.failed)
            return source_.failed;
        const std::string& name = source_.file->name;
        if (source_.ended)
            return {stage::reading, name, "the PNG file ends before its picture does"};
        return {stage::reading, name, std::string("a damaged PNG file: ") + spng_strerror(error)};
    }

    // The next scanline, of a pass where the picture is interlaced, as decoded_ lays it.
    failure decode_scanline(unsigned char* to)
    {
        const int error = spng_decode_scanline(ctx_.get(), to, row_.size());
        if (error != 0 && error != SPNG_EOI)
            return bad_file(error);
        last_ = error == SPNG_EOI;
        return {};
    }

    // Every pass of an interlaced picture, each pixel put in its place in the picture,
    // kept as the bands take it (a 16-bit RGBA file read to 8-bit RGB in 3 bytes a pixel).
    failure decode_picture(const pixel_format& band)
    {
        kept_ = png_samples(band, native_big_endian);
        const std::size_t pixel_bytes = kept_.pixel_bytes();
        const std::size_t row_bytes = pixel_bytes * g_.width;
        picture_.reset(new (std::nothrow) unsigned char[row_bytes * g_.height]);  // its pages taken as they are filled
        if (!picture_)
            return system_failure(stage::allocation, {}, ENOMEM);
        std::vector<unsigned char> pass_row(row_.size()), pass_planes(band.pixel_bytes() * g_.width), kept_row(row_bytes);
        const planar_band pass_band = contiguous_planes(pass_planes.data(), g_.width, band);
        while (!last_) {
            spng_row_info info{};
            if (int error = spng_get_row_info(ctx_.get(), &info))
                return bad_file(error);
            const adam7_pass pass = adam7[info.pass];
            const std::size_t pixels = (g_.width - pass.column + pass.column_step - 1) / pass.column_step;
            if (failure f = decode_scanline(pass_row.data()))
                return f;
            unpack_pixels(pass_row.data(), decoded_, pass_band, 0, pixels);
            pack_pixels(pass_band, 0, pixels, kept_, kept_row.data());
            unsigned char* const row = picture_.get() + info.row_num * row_bytes;
            for (std::size_t p = 0; p < pixels; ++p)
                std::copy_n(kept_row.data() + pixel_bytes * p, pixel_bytes,
                            row + pixel_bytes * (pass.column + p * pass.column_step));
        }
        return {};
    }

    image_geometry g_;
    png_source source_;
    png_context ctx_;
    spng_ihdr ihdr_{};
    pixel_format held_ = rgb24;                 // what the file's pixels hold
    sample_format decoded_ = packed_rgb24();    // how spng lays a decoded row
    bool last_ = false;                         // the picture's last scanline is decoded
    std::vector<unsigned char> row_;            // the row being read, as decoded
    sample_format kept_ = packed_rgb24();       // how the interlaced picture is kept
    std::unique_ptr<unsigned char[]> picture_;  // an interlaced picture, as the bands take it
};

}  // namespace

opened_reader read_png(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    std::int64_t declared_width = 0, declared_height = 0;  // the reasons --guess gives
    if (failure f = read_png_size(file, declared_width, declared_height))
        return f;
    auto reader = std::make_unique<png_reader>(file, g);
    std::int64_t width = 0, height = 0;
    if (failure f = reader->open(width, height))
        return f;
    if (failure f = header_disagreement(file, width, height, g))
        return f;
    if (failure f = reader->start())
        return f;
    in.needed = 0;  // its length says nothing of its size: a short file fails as it is decoded
    return std::unique_ptr<image_reader>(std::move(reader));
}

}  // namespace rgbconv

#endif
