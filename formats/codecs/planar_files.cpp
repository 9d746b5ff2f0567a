// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its planes, one each. A band is one run of each plane, read or written straight
// from the planar band, which the engine places for it.

#include <algorithm>

#include "formats/image_files.hpp"

namespace rgbconv {

namespace {

failure read_plane_runs(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    const layout_record& record = record_of(in.kind);
    for (std::size_t k = 0; k < record.pixels.channels; ++k) {
        const sample_place at = record.place(g, b.row, b.column, k);
        if (failure f = read_extent(in.files[at.file], at.offset, memory.planar.plane[k], b.pixels()))
            return f;
    }
    return {};
}

failure write_plane_runs(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    const layout_record& record = record_of(out.kind);
    for (std::size_t k = 0; k < record.pixels.channels; ++k) {
        const sample_place at = record.place(g, b.row, b.column, k);
        if (failure f = write_extent(out.files[at.file], at.offset, memory.planar.plane[k], b.pixels()))
            return f;
    }
    return {};
}

}  // namespace

opened_reader read_rgb(image_input& in, const image_geometry& g)
{
    return std::make_unique<band_reader<read_plane_runs>>(in, g);
}

opened_writer write_rgb(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_plane_runs>>(out, g);
}

opened_reader read_planes(image_input& in, const image_geometry& g)
{
    return std::make_unique<band_reader<read_plane_runs>>(in, g);
}

opened_writer write_planes(const image_output& out, const image_geometry& g)
{
    return std::make_unique<band_writer<write_plane_runs>>(out, g);
}

failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size)
{
    const layout_record& from_record = record_of(in.kind);
    for (std::size_t k = 0; k < from_record.pixels.channels; ++k) {
        const sample_place from = from_record.place(g, 0, 0, k);
        const sample_place to = record_of(out.kind).place(g, 0, 0, k);
        const input_file& file = in.files[from.file];
        // A stream is copied a buffer at a time, and no further once it has ended: the
        // conversion then refuses it as short, with nothing written past its bytes.
        const std::uint64_t piece = file.stream ? buffer_size : g.plane_bytes;
        for (std::uint64_t done = 0; done < g.plane_bytes; done += piece) {
            if (file.stream && file.stream->ended)
                return {};
            if (failure f = copy_extent(file, from.offset + done, out.files[to.file], to.offset + done,
                                        std::min(piece, g.plane_bytes - done), buffer, buffer_size))
                return f;
        }
    }
    return {};
}

}  // namespace rgbconv
