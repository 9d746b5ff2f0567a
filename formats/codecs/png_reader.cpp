// PNG files read through libspng, row by row as they lie: every colour type and bit
// depth, narrowed to 8-bit red, green and blue, through a callback that reads the file
// at a running offset, so that pipes work.

#if RGBCONV_HAS_SPNG

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <spng.h>

#include "formats/codecs/kernels.hpp"
#include "formats/codecs/png_context.hpp"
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

// A 16-bit sample narrowed to 8 bits as round(v / 257).
unsigned char narrowed(std::uint16_t v)
{
    return static_cast<unsigned char>((v + 128u) / 257u);
}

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

// Reads a PNG file's rows in order, each decoded as 8-bit RGB, or as 16-bit RGBA and
// narrowed; an interlaced picture is decoded whole on the first band, its passes put
// in place.
class png_reader final : public image_reader {
public:
    png_reader(const input_file& file, const image_geometry& g) : g_(g) { source_.file = &file; }

    failure open(std::int64_t& width, std::int64_t& height)
    {
        ctx_.reset(spng_ctx_new(0));
        if (!ctx_)
            return system_failure(stage::allocation, {}, ENOMEM);
        spng_set_image_limits(ctx_.get(), 0x7fffffff, 0x7fffffff);
        spng_set_chunk_limits(ctx_.get(), most_chunk_bytes, most_cached_chunk_bytes);
        if (int error = spng_set_png_stream(ctx_.get(), read_png_bytes, &source_))
            return bad_file(error);
        spng_ihdr ihdr{};
        if (int error = spng_get_ihdr(ctx_.get(), &ihdr))
            return bad_file(error);
        width = ihdr.width;
        height = ihdr.height;
        wide_ = ihdr.bit_depth == 16;
        interlaced_ = ihdr.interlace_method != 0;
        return {};
    }

    // Called once the size is checked: reads the chunks up to the pixels.
    failure start()
    {
        const int format = wide_ ? SPNG_FMT_RGBA16 : SPNG_FMT_RGB8;
        if (int error = spng_decode_image(ctx_.get(), nullptr, 0, format, SPNG_DECODE_PROGRESSIVE))
            return bad_file(error);
        row_.resize(rgb24.pixel_bytes() * g_.width);
        if (wide_)
            scanline_.resize(4 * sizeof(std::uint16_t) * g_.width);
        return {};
    }

    failure read(const band& b, band_memory memory) override
    {
        if (interlaced_ && !picture_)
            if (failure f = decode_picture())
                return f;
        for (std::size_t i = 0; i < b.rows; ++i) {
            const unsigned char* row = row_.data();
            if (interlaced_)
                row = picture_.get() + (b.row + i) * rgb24.pixel_bytes() * g_.width;
            else if (b.column == 0)
                if (failure f = decode_row(row_.data()))
                    return f;
            planar_band planar = memory.planar;
            for (std::size_t k = 0; k < rgb24.channels(); ++k)
                planar.plane[k] += i * b.columns;
            unpack_cpi(row + rgb24.pixel_bytes() * b.column, planar, b.columns);
        }
        return {};
    }

    bool front_to_back_only() const override { return true; }

private:
    failure bad_file(int error) const
    {
        if (source_.failed)
            return source_.failed;
        const std::string& name = source_.file->name;
        if (source_.ended)
            return {stage::reading, name, "the PNG file ends before its picture does"};
        return {stage::reading, name, std::string("a damaged PNG file: ") + spng_strerror(error)};
    }

    // The next scanline of `pixels` as spng gives it, 8-bit RGB or 16-bit RGBA, as
    // 8-bit RGB; `last` once it was the picture's last.
    failure decode_scanline(unsigned char* rgb, std::size_t pixels, bool& last)
    {
        unsigned char* const to = wide_ ? scanline_.data() : rgb;
        const std::size_t size = wide_ ? scanline_.size() : row_.size();
        const int error = spng_decode_scanline(ctx_.get(), to, size);
        if (error != 0 && error != SPNG_EOI)
            return bad_file(error);
        last = error == SPNG_EOI;
        if (wide_) {
            const auto* samples = reinterpret_cast<const std::uint16_t*>(scanline_.data());
            for (std::size_t p = 0; p < pixels; ++p)
                for (std::size_t k = 0; k < rgb24.channels(); ++k)
                    rgb[rgb24.channels() * p + k] = narrowed(samples[4 * p + k]);
        }
        return {};
    }

    failure decode_row(unsigned char* rgb)
    {
        bool last = false;
        return decode_scanline(rgb, static_cast<std::size_t>(g_.width), last);
    }

    // Every pass of an interlaced picture, each pixel put in its place in the picture.
    failure decode_picture()
    {
        const std::size_t row_bytes = rgb24.pixel_bytes() * g_.width;
        picture_.reset(new (std::nothrow) unsigned char[row_bytes * g_.height]);  // its pages taken as they are filled
        if (!picture_)
            return system_failure(stage::allocation, {}, ENOMEM);
        std::vector<unsigned char> pass_row(row_bytes);
        for (bool last = false; !last;) {
            spng_row_info info{};
            if (int error = spng_get_row_info(ctx_.get(), &info))
                return bad_file(error);
            const adam7_pass pass = adam7[info.pass];
            const std::size_t pixels = (g_.width - pass.column + pass.column_step - 1) / pass.column_step;
            if (failure f = decode_scanline(pass_row.data(), pixels, last))
                return f;
            unsigned char* const row = picture_.get() + info.row_num * row_bytes;
            constexpr std::size_t pixel_bytes = rgb24.pixel_bytes();
            for (std::size_t p = 0; p < pixels; ++p)
                std::copy_n(pass_row.data() + pixel_bytes * p, pixel_bytes,
                            row + pixel_bytes * (pass.column + p * pass.column_step));
        }
        return {};
    }

    image_geometry g_;
    png_source source_;
    png_context ctx_;
    bool wide_ = false;        // 16-bit samples, decoded as 16-bit RGBA and narrowed
    bool interlaced_ = false;  // Adam7: the passes cover the whole picture, each in turn
    std::vector<unsigned char> row_;       // the row being read, 8-bit RGB
    std::vector<unsigned char> scanline_;  // a 16-bit scanline before it is narrowed
    std::unique_ptr<unsigned char[]> picture_;  // an interlaced picture, 8-bit RGB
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
