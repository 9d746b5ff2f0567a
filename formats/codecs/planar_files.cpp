// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its three planes, one each. A band is one run of each plane.

#include "formats/codecs/layout_files.hpp"

namespace rgbconv {

sample_place plane_run_of(layout kind, const image_geometry& g, const band& b, std::size_t k)
{
    return record_of(kind).place(g, b.row, b.column, k);
}

failure read_planar(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const sample_place at = plane_run_of(in.kind, g, b, k);
        const input_file& file = in.files[at.file];
        if (failure f = read_extent(file, at.offset, memory.planar.plane[k], b.pixels()))
            return f;
    }
    return {};
}

failure write_planar(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const sample_place at = plane_run_of(out.kind, g, b, k);
        const output_file& file = out.files[at.file];
        if (failure f = write_extent(file, at.offset, memory.planar.plane[k], b.pixels()))
            return f;
    }
    return {};
}

failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const sample_place from = record_of(in.kind).place(g, 0, 0, k);
        const sample_place to = record_of(out.kind).place(g, 0, 0, k);
        if (failure f = copy_extent(in.files[from.file], from.offset, out.files[to.file], to.offset, g.plane_bytes,
                                    buffer, buffer_size))
            return f;
    }
    return {};
}

}  // namespace rgbconv
