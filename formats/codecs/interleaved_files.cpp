// The pixel- and line-interleaved files: a band's bytes are read into or written from
// the file bytes of the band, unpacked into or packed from the planar band.

#include "formats/codecs/kernels.hpp"
#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

const input_file& the_file(const image_input& in) { return in.files.front(); }
const output_file& the_file(const image_output& out) { return out.files.front(); }

// A band of whole rows is one run of the .cpi file and one of the .cli file.
// A segment of a row is one run of the .cpi file, and three of the .cli file: its
// part of the row's red, green and blue lines, which the packed band holds in turn
// (only the first is placed by its offset: rows that wide are rare).
template <typename Transfer>
failure for_each_cli_run(const image_geometry& g, const band& b, Transfer transfer)
{
    if (b.columns == g.width)
        return transfer(cli_index(g, b.row, 0, 0), 0, rgb24.pixel_bytes() * b.pixels());
    for (std::size_t k = 0; k < rgb24.channels; ++k)
        if (failure f = transfer(cli_index(g, b.row, b.column, k), k * b.columns, b.columns))
            return f;
    return {};
}

failure read_cpi_band(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = rgb24.pixel_bytes() * b.pixels();
    const std::uint64_t offset = cpi_index(g, b.row, b.column, 0);
    unsigned char* const bytes = placed(memory.file_area, offset);
    if (failure f = read_extent(the_file(in), offset, bytes, size))
        return f;
    unpack_cpi(bytes, memory.planar, b.pixels());
    return {};
}

failure write_cpi_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const std::size_t size = rgb24.pixel_bytes() * b.pixels();
    const std::uint64_t offset = cpi_index(g, b.row, b.column, 0);
    unsigned char* const bytes = placed(memory.file_area, offset);
    pack_cpi(memory.planar, bytes, b.pixels());
    if (failure f = write_extent(the_file(out), offset, bytes, size))
        return f;
    return {};
}

failure read_cli_band(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    unsigned char* const bytes = placed(memory.file_area, cli_index(g, b.row, b.column, 0));
    if (failure f = for_each_cli_run(g, b, [&](std::uint64_t offset, std::size_t at, std::size_t size) {
            return read_extent(the_file(in), offset, bytes + at, size);
        }))
        return f;
    unpack_cli(bytes, memory.planar, b.rows, b.columns);
    return {};
}

failure write_cli_band(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    unsigned char* const bytes = placed(memory.file_area, cli_index(g, b.row, b.column, 0));
    pack_cli(memory.planar, bytes, b.rows, b.columns);
    if (failure f = for_each_cli_run(g, b, [&](std::uint64_t offset, std::size_t at, std::size_t size) {
            return write_extent(the_file(out), offset, bytes + at, size);
        }))
        return f;
    return {};
}

}  // namespace

opened_reader read_cpi(image_input& in, const image_geometry& g)
{
    return std::make_unique<band_reader<read_cpi_band>>(in, g);
}

opened_writer write_cpi(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_cpi_band>>(out, g);
}

opened_reader read_cli(image_input& in, const image_geometry& g)
{
    return std::make_unique<band_reader<read_cli_band>>(in, g);
}

opened_writer write_cli(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_cli_band>>(out, g);
}

}  // namespace rgbconv
