// PNG files written through libspng, row by row from the top, as the band holds its
// pixels: grey or colour, alpha or none, 8 or 16 bits (png_pixels.hpp), through a
// callback that writes the file at a running offset, so that pipes work.

#if RGBCONV_HAS_SPNG

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <spng.h>
#include <zlib.h>

#include "formats/codecs/png_context.hpp"
#include "formats/codecs/png_pixels.hpp"
#include "formats/codecs/sample_kernels.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

// How a compression level deflates: 0 stores the rows unfiltered; 1 and 2 look for
// runs alone (Z_RLE), which on photographs was both the fastest and the smallest (a
// tenth smaller than zlib's level 6, in a fifth of its time); 3 to 9 search for
// repeats as well, for drawings and screenshots. Level 1 filters each row as Up, the
// others as the filter that leaves it smallest.
struct deflating {
    int filters;
    int strategy;
};
deflating deflating_of(int level)
{
    if (level == 0)
        return {SPNG_DISABLE_FILTERING, Z_DEFAULT_STRATEGY};
    return {level == 1 ? SPNG_FILTER_CHOICE_UP : SPNG_FILTER_CHOICE_ALL, level <= 2 ? Z_RLE : Z_FILTERED};
}

// The bytes of an output written in order at a running offset; what failed kept.
struct png_sink {
    const output_file* file;
    std::uint64_t offset = 0;
    failure failed;
};

int write_png_bytes(spng_ctx*, void* user, void* from, std::size_t length)
{
    png_sink& sink = *static_cast<png_sink*>(user);
    if (failure f = write_extent(*sink.file, sink.offset, static_cast<const unsigned char*>(from), length)) {
        sink.failed = std::move(f);
        return SPNG_IO_ERROR;
    }
    sink.offset += length;
    return 0;
}

// Writes a PNG file of the band's pixels, its rows deflated from the top down as they
// come; rows that come before the ones above them (from an input read bottom-up) are
// held until those are written.
class png_writer final : public image_writer {
public:
    png_writer(const output_file& file, const image_geometry& g, const pixel_format& band)
        : g_(g), stored_(png_samples(band, true)), row_bytes_(stored_.pixel_bytes() * g.width)
    {
        sink_.file = &file;
    }

    failure open(int compression)
    {
        ctx_.reset(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!ctx_)
            return system_failure(stage::allocation, {}, ENOMEM);
        spng_ihdr ihdr{};
        ihdr.width = static_cast<std::uint32_t>(g_.width);
        ihdr.height = static_cast<std::uint32_t>(g_.height);
        ihdr.bit_depth = static_cast<std::uint8_t>(8 * stored_.sample_bytes);
        ihdr.color_type = static_cast<std::uint8_t>(png_colour_type_of(stored_.holds()));
        int error = spng_set_png_stream(ctx_.get(), write_png_bytes, &sink_);
        if (!error)
            error = spng_set_ihdr(ctx_.get(), &ihdr);
        const deflating how = deflating_of(compression);
        if (!error)
            error = spng_set_option(ctx_.get(), SPNG_IMG_COMPRESSION_LEVEL, compression);
        if (!error)
            error = spng_set_option(ctx_.get(), SPNG_IMG_COMPRESSION_STRATEGY, how.strategy);
        if (!error)
            error = spng_set_option(ctx_.get(), SPNG_FILTER_CHOICE, how.filters);
        if (!error)
            error = spng_encode_image(ctx_.get(), nullptr, 0, SPNG_FMT_RAW,
                                      SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        return error ? failed(error) : failure{};
    }

    failure write(const band& b, band_memory memory) override
    {
        if (b.columns != g_.width) {  // a segment of a row, the segments of a row in turn
            std::vector<unsigned char>& row = b.row == next_row_ ? row_ : ahead_[b.row];
            row.resize(row_bytes_);
            pack_pixels(memory.planar, 0, b.columns, stored_, row.data() + stored_.pixel_bytes() * b.column);
            if (b.column + b.columns < g_.width || b.row != next_row_)
                return {};
            return write_rows(row_.data());
        }
        pack_pixels(memory.planar, 0, b.pixels(), stored_, memory.file_area);
        for (std::size_t i = 0; i < b.rows; ++i) {
            const unsigned char* row = memory.file_area + i * row_bytes_;
            if (b.row + i != next_row_)
                ahead_[b.row + i].assign(row, row + row_bytes_);
            else if (failure f = write_rows(row))
                return f;
        }
        return {};
    }

    failure finish() override
    {
        if (next_row_ != g_.height)
            return {stage::writing, sink_.file->name(), "the PNG file's rows did not all come"};
        return {};
    }

private:
    failure failed(int error) const
    {
        return sink_.failed ? sink_.failed
                            : failure{stage::writing, sink_.file->name(), std::string("the PNG encoder: ") + spng_strerror(error)};
    }

    // Writes `row`, the next one down, then those held that follow it.
    failure write_rows(const unsigned char* row)
    {
        for (;;) {
            const int error = spng_encode_row(ctx_.get(), row, row_bytes_);
            if (error != 0 && error != SPNG_EOI)
                return failed(error);
            ++next_row_;
            const auto held = ahead_.find(next_row_);
            if (held == ahead_.end() || held->second.size() != row_bytes_)
                return {};
            row_ = std::move(held->second);  // kept alive while it is encoded
            ahead_.erase(held);
            row = row_.data();
        }
    }

    image_geometry g_;
    sample_format stored_;   // the band's pixels as the file stores them, big-endian
    std::size_t row_bytes_;  // of a row as stored, before its filter byte
    png_sink sink_;
    png_context ctx_;
    std::uint64_t next_row_ = 0;  // the row the encoder takes next
    std::vector<unsigned char> row_;  // the next row, as its segments come
    std::map<std::uint64_t, std::vector<unsigned char>> ahead_;  // rows that came before the next one
};

}  // namespace

opened_writer write_png(const image_output& out, const image_geometry& g)
{
    const output_file& file = out.files.front();
    if (g.width == 0 || g.height == 0)
        return failure{stage::writing, file.name(),
                       "a PNG file holds at least one pixel each way; the picture is " + std::to_string(g.width) +
                           " x " + std::to_string(g.height)};
    auto writer = std::make_unique<png_writer>(file, g, out.band);
    if (failure f = writer->open(out.compression.value_or(png_default_compression)))
        return f;
    return std::unique_ptr<image_writer>(std::move(writer));
}

}  // namespace rgbconv

#endif
