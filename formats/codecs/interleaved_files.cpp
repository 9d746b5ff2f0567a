// The pixel- and line-interleaved files: a band's bytes are read into or written from
// the file bytes of the band, unpacked into or packed from the planar band.

#include "formats/codecs/kernels.hpp"
#include "formats/codecs/raw_model.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

const input_file& the_file(const image_input& in) { return in.files.front(); }
const output_file& the_file(const image_output& out) { return out.files.front(); }

// A band of whole rows is one run of the .cpi file and one of the .cli file, or in a
// file of padded rows one run of each line.
// A segment of a row is one run of the .cpi file, and three of the .cli file: its
// part of the row's red, green and blue lines, which the packed band holds in turn
// (only the first is placed by its offset: rows that wide are rare).
template <typename Transfer>
failure for_each_cli_run(const raw_geometry& g, const band& b, Transfer transfer)
{
    if (b.columns == g.width)
        return for_each_line_run(g, cli_index(g, b.row, 0, 0), rgb24.channels * b.rows, b.columns, transfer);
    for (std::size_t k = 0; k < rgb24.channels; ++k)
        if (failure f = transfer(cli_index(g, b.row, b.column, k), k * b.columns, b.columns))
            return f;
    return {};
}

// Reads a band of the .cpi or .cli file as the input's model places its lines, and
// unpacks it.
class interleaved_reader final : public image_reader {
public:
    interleaved_reader(const image_input& in, const raw_geometry& g) : in_(in), g_(g) {}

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
        if (failure f = for_each_line_run(g_, offset, b.rows, rgb24.pixel_bytes() * b.columns, read_into(bytes)))
            return f;
        unpack_cpi(bytes, memory.planar, b.pixels());
        return {};
    }

    failure read_cli(const band& b, band_memory memory) const
    {
        unsigned char* const bytes = placed(memory.file_area, cli_index(g_, b.row, b.column, 0));
        if (failure f = for_each_cli_run(g_, b, read_into(bytes)))
            return f;
        unpack_cli(bytes, memory.planar, b.rows, b.columns);
        return {};
    }

    const image_input& in_;
    raw_geometry g_;
};

opened_reader open_interleaved(image_input& in, const image_geometry& g, raw_lines lines)
{
    result<raw_geometry> raw = raw_geometry_of_input(in, g, lines);
    if (!raw)
        return raw.error();
    return std::make_unique<interleaved_reader>(in, *raw);
}

failure write_cpi_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = rgb24.pixel_bytes() * b.pixels();
    const std::uint64_t offset = cpi_index(g, b.row, b.column, 0);
    unsigned char* const bytes = placed(memory.file_area, offset);
    pack_cpi(memory.planar, bytes, b.pixels());
    return write_extent(the_file(out), offset, bytes, size);
}

failure write_cli_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    unsigned char* const bytes = placed(memory.file_area, cli_index(g, b.row, b.column, 0));
    pack_cli(memory.planar, bytes, b.rows, b.columns);
    return for_each_cli_run(packed_geometry(g, cli_lines), b, [&](std::uint64_t offset, std::size_t at, std::size_t size) {
        return write_extent(the_file(out), offset, bytes + at, size);
    });
}

}  // namespace

opened_reader read_cpi(image_input& in, const image_geometry& g)
{
    return open_interleaved(in, g, cpi_lines);
}

opened_writer write_cpi(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_cpi_band>>(out, g);
}

opened_reader read_cli(image_input& in, const image_geometry& g)
{
    return open_interleaved(in, g, cli_lines);
}

opened_writer write_cli(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_cli_band>>(out, g);
}

}  // namespace rgbconv
