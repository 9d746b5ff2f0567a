// BMP files: the headers parsed and made in memory (bmp_header.hpp); the rows read and
// written a band at a time.

#include <algorithm>
#include <string>
#include <vector>

#include "formats/codecs/bmp_header.hpp"
#include "formats/codecs/bmp_rle.hpp"
#include "formats/codecs/kernels.hpp"
#include "formats/codecs/short_streams.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

result<bmp_picture> read_bmp_header(const input_file& file)
{
    std::vector<unsigned char> first_bytes;
    if (failure f = read_first_bytes(file, bmp_header_most_bytes, first_bytes))
        return f;
    result<bmp_picture> parsed = parse_bmp_header(first_bytes, known_length(file));
    if (!parsed)
        return named(parsed.error(), file.name);
    return parsed;
}

// A channel of `m.bits` bits, widened or narrowed to 8.
unsigned char channel(std::uint32_t value, const bmp_mask& m)
{
    const std::uint64_t v = (value & m.mask) >> m.shift;
    return m.bits == 8 ? static_cast<unsigned char>(v) : widened(v, (std::uint64_t{1} << m.bits) - 1);
}

// Decodes `columns` pixels of a line stored as `px` says, the first of them `first_bit`
// bits into `line`, into the planar rows, alpha too where `alpha` is not null. False,
// with the index, when a pixel's palette index is past the palette.
bool decode_line(const unsigned char* line, unsigned first_bit, std::size_t columns, const bmp_pixels& px,
                 unsigned char* red, unsigned char* green, unsigned char* blue, unsigned char* alpha,
                 unsigned& bad_index)
{
    if (px.bits <= 8) {
        const unsigned most = (1u << px.bits) - 1;
        for (std::size_t i = 0; i < columns; ++i) {
            const std::size_t bit = first_bit + i * px.bits;  // pixels fill each byte from its high bits
            const unsigned index = (line[bit / 8] >> (8 - px.bits - bit % 8)) & most;
            if (index >= px.palette_size) {
                bad_index = index;
                return false;
            }
            red[i] = px.palette[index].red;
            green[i] = px.palette[index].green;
            blue[i] = px.palette[index].blue;
        }
        return true;
    }
    const std::size_t bytes = px.bits / 8;
    for (std::size_t i = 0; i < columns; ++i) {
        std::uint32_t value = 0;
        for (std::size_t j = 0; j < bytes; ++j)  // little-endian
            value |= std::uint32_t{line[i * bytes + j]} << (8 * j);
        red[i] = channel(value, px.masks[0]);
        green[i] = channel(value, px.masks[1]);
        blue[i] = channel(value, px.masks[2]);
        if (alpha != nullptr)
            alpha[i] = channel(value, px.alpha);
    }
    return true;
}

failure palette_index_past(const input_file& file, unsigned index, std::uint64_t row, std::size_t palette_size)
{
    return {stage::reading, file.name,
            "a palette index of " + std::to_string(index) + " in row " + std::to_string(row) + ", past the palette's " +
                std::to_string(palette_size) + " colours"};
}

// Reads a BMP file as its header describes it: where its rows lie, how its pixels are
// stored, and for run-length encoded pixels where the decoding has got to.
class bmp_reader final : public image_reader {
public:
    bmp_reader(const input_file& file, const image_geometry& g, const bmp_rows& rows, const bmp_pixels& pixels)
        : file_(file), g_(g), rows_(rows), pixels_(pixels)
    {
        if (pixels_.run_length_encoded)
            rle_.start(pixels_.bits, g.width, g.height, rows.offset);
    }

    failure read(const band& b, band_memory memory) override
    {
        return pixels_.run_length_encoded ? read_runs(b, memory) : read_rows(b, memory);
    }

    pixel_format holds() const override { return {rgb24.colours, pixels_.alpha.mask != 0, 1}; }
    bool rows_bottom_up() const override { return rows_.bottom_up; }
    // Run-length codes are decoded front to back, as the rows lie.
    bool front_to_back_only() const override { return pixels_.run_length_encoded; }

private:
    failure read_rows(const band& b, band_memory memory) const;
    failure read_runs(const band& b, band_memory memory);

    const input_file& file_;
    image_geometry g_;
    bmp_rows rows_;
    bmp_pixels pixels_;
    rle_decoder rle_;
};

failure bmp_reader::read_rows(const band& b, band_memory memory) const
{
    const bmp_extent extent = bmp_band_extent(g_, rows_, b, false, pixels_.bits);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    if (failure f = read_extent(file_, extent.offset, bytes, extent.size))
        return f;
    if (failure f = stream_ended_before(file_, extent.offset + extent.size, {rows_.offset, rows_.stride, rows_.bottom_up},
                                        g_, rows_.offset + rows_.stride * g_.height))
        return f;
    if (pixels_.bits == 24) {
        unpack_bmp(bytes + extent.top_row, extent.step, memory.planar, b.rows, b.columns);
        return {};
    }
    const auto first_bit = static_cast<unsigned>(b.column * pixels_.bits % 8);
    for (std::size_t i = 0; i < b.rows; ++i) {
        const unsigned char* line = bytes + extent.top_row + static_cast<std::ptrdiff_t>(i) * extent.step;
        const std::size_t at = i * b.columns;
        const planar_band& planar = memory.planar;
        unsigned char* const alpha = planar.format.alpha ? planar.plane[planar.format.alpha_channel()] + at : nullptr;
        unsigned bad = 0;
        if (!decode_line(line, first_bit, b.columns, pixels_, planar.plane[0] + at, planar.plane[1] + at,
                         planar.plane[2] + at, alpha, bad))
            return palette_index_past(file_, bad, b.row + i, pixels_.palette_size);
    }
    return {};
}

// The band's rows decoded from the bottom one up, as the file holds them; each index
// looked up in the palette.
failure bmp_reader::read_runs(const band& b, band_memory memory)
{
    unsigned char* const indexes = memory.file_area;
    for (std::size_t i = b.rows; i-- > 0;) {
        if (failure f = rle_.decode(file_, g_.height - 1 - (b.row + i), b.column, b.columns, indexes))
            return f;
        const std::size_t at = i * b.columns;
        for (std::size_t c = 0; c < b.columns; ++c) {
            const unsigned index = indexes[c];
            if (index >= pixels_.palette_size)
                return palette_index_past(file_, index, b.row + i, pixels_.palette_size);
            memory.planar.plane[0][at + c] = pixels_.palette[index].red;
            memory.planar.plane[1][at + c] = pixels_.palette[index].green;
            memory.planar.plane[2][at + c] = pixels_.palette[index].blue;
        }
    }
    return {};
}

failure write_bmp_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const bmp_extent extent = bmp_band_extent(g, written_bmp_rows(g), b, true);
    unsigned char* const bytes = placed(memory.file_area, extent.offset);
    planar_band colour = memory.planar;  // a grey band's one plane as red, green and blue
    for (std::size_t k = 0; k < rgb24.colours; ++k)
        colour.plane[k] = memory.planar.colour_plane(k);
    pack_bmp(colour, bytes + extent.top_row, extent.step, b.rows, b.columns);
    return write_extent(out.files.front(), extent.offset, bytes, extent.size);
}

}  // namespace

failure read_bmp_size(const input_file& file, std::int64_t& width, std::int64_t& height)
{
    return size_in_header(file, read_bmp_header, width, height);
}

opened_reader read_bmp(image_input& in, const image_geometry& g)
{
    const input_file& file = in.files.front();
    result<bmp_picture> picture = read_bmp_header(file);
    if (!picture)
        return picture.error();
    if (failure f = header_disagreement(file, picture->width, picture->height, g))
        return f;
    const bmp_rows rows = bmp_rows_of(*picture, g, known_length(file));
    // The length of run-length codes says nothing of the size; what follows the pixels
    // of other files is ignored.
    in.needed = picture->pixels.run_length_encoded ? rows.offset : rows.offset + rows.stride * g.height;
    return std::make_unique<bmp_reader>(file, g, rows, picture->pixels);
}

opened_writer write_bmp(const image_output& out, const image_geometry& g)
{
    const bmp_header header = encode_bmp_header(g);
    if (failure f = write_extent(out.files.front(), 0, header.data(), header.size()))
        return f;
    return std::make_unique<band_writer<write_bmp_band>>(out, g);
}

}  // namespace rgbconv
