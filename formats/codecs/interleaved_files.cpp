// The pixel- and line-interleaved files: a band's bytes are read into or written from
// the file bytes of the band, unpacked into or packed from the planar band.

#include "formats/codecs/kernels.hpp"
#include "formats/codecs/raw_model.hpp"
#include "formats/codecs/sample_kernels.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

const input_file& the_file(const image_input& in) { return in.files.front(); }
const output_file& the_file(const image_output& out) { return out.files.front(); }

// A band of whole rows is one run of the .cpi file and one of the .cli file, or in a
// file of padded rows one run of each line.
// A segment of a row is one run of the .cpi file, and one of the .cli file for each
// stored sample: its part of the row's line of that sample, which the packed band
// holds in turn (only the first is placed by its offset: rows that wide are rare).
template <typename Transfer>
failure for_each_cli_run(const raw_geometry& g, const band& b, Transfer transfer)
{
    const std::size_t line_bytes = b.columns * g.lines.sample_bytes;
    if (b.columns == g.width)
        return for_each_line_run(g, cli_index(g, b.row, 0, 0), g.lines.per_row * b.rows, line_bytes, transfer);
    for (std::size_t s = 0; s < g.lines.per_row; ++s)
        if (failure f = transfer(cli_index(g, b.row, b.column, s), s * line_bytes, line_bytes))
            return f;
    return {};
}

// The band's line of stored sample s in row i, as the band's file bytes hold it.
std::size_t cli_line_at(const raw_geometry& g, const band& b, std::size_t i, std::size_t s)
{
    return (i * g.lines.per_row + s) * b.columns * g.lines.sample_bytes;
}

// Reads a band of the .cpi or .cli file as the input's model places its lines, and
// unpacks it.
class interleaved_reader final : public image_reader {
public:
    interleaved_reader(const image_input& in, const raw_geometry& g) : in_(in), g_(g) {}

    pixel_format holds() const override { return in_.format.holds(); }

    failure read(const band& b, band_memory memory) override
    {
        return in_.kind == layout::cpi ? read_cpi(b, memory) : read_cli(b, memory);
    }

private:
    // Reads a run of the file into the band's file bytes `bytes`, `at` bytes in.
    auto read_into(unsigned char* bytes) const
    {
        return [this, bytes](std::uint64_t offset, std::size_t at, std::size_t size) {
            return read_extent(the_file(in_), offset, bytes + at, size);
        };
    }

    failure read_cpi(const band& b, band_memory memory) const
    {
        const std::uint64_t offset = cpi_index(g_, b.row, b.column, 0);
        unsigned char* const bytes = placed(memory.file_area, offset);
        if (failure f = for_each_line_run(g_, offset, b.rows, g_.lines.pixel_bytes * b.columns, read_into(bytes)))
            return f;
        unpack_pixels(bytes, in_.format, memory.planar, 0, b.pixels());
        return {};
    }

    failure read_cli(const band& b, band_memory memory) const
    {
        unsigned char* const bytes = placed(memory.file_area, cli_index(g_, b.row, b.column, 0));
        if (failure f = for_each_cli_run(g_, b, read_into(bytes)))
            return f;
        const planar_band& planar = memory.planar;
        for (std::size_t k = 0; k < planar.format.channels(); ++k) {
            const std::size_t s = stored_place(in_.format, planar.format, k);
            for (std::size_t i = 0; i < b.rows; ++i)
                unpack_channel(bytes + cli_line_at(g_, b, i, s), g_.lines.sample_bytes, in_.format, planar, k,
                               i * b.columns, b.columns);
        }
        return {};
    }

    const image_input& in_;
    raw_geometry g_;
};

// Packs and writes a band of the .cpi or .cli file, packed.
class interleaved_writer final : public image_writer {
public:
    interleaved_writer(const image_output& out, const raw_geometry& g)
        : out_(out), g_(g)
    {
    }

    failure write(const band& b, band_memory memory) override
    {
        return out_.kind == layout::cpi ? write_cpi(b, memory) : write_cli(b, memory);
    }

private:
    failure write_cpi(const band& b, band_memory memory) const
    {
        const std::uint64_t offset = cpi_index(g_, b.row, b.column, 0);
        unsigned char* const bytes = placed(memory.file_area, offset);
        pack_pixels(memory.planar, 0, b.pixels(), out_.format, bytes);
        return write_extent(the_file(out_), offset, bytes, g_.lines.pixel_bytes * b.pixels());
    }

    failure write_cli(const band& b, band_memory memory) const
    {
        unsigned char* const bytes = placed(memory.file_area, cli_index(g_, b.row, b.column, 0));
        for (std::size_t i = 0; i < b.rows; ++i)
            for (std::size_t s = 0; s < g_.lines.per_row; ++s)
                pack_stored(memory.planar, i * b.columns, b.columns, out_.format, s, bytes + cli_line_at(g_, b, i, s),
                            g_.lines.sample_bytes);
        return for_each_cli_run(g_, b, [&](std::uint64_t offset, std::size_t at, std::size_t size) {
            return write_extent(the_file(out_), offset, bytes + at, size);
        });
    }

    const image_output& out_;
    raw_geometry g_;
};

}  // namespace

opened_reader read_cpi(image_input& in, const image_geometry& g)
{
    return open_raw_reader<interleaved_reader>(in, g);
}

opened_writer write_cpi(const image_output& out, const image_geometry& g)
{
    return open_raw_writer<interleaved_writer>(out, g);
}

opened_reader read_cli(image_input& in, const image_geometry& g)
{
    return open_raw_reader<interleaved_reader>(in, g);
}

opened_writer write_cli(const image_output& out, const image_geometry& g)
{
    return open_raw_writer<interleaved_writer>(out, g);
}

}  // namespace rgbconv
