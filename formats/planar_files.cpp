// The .rgb file is the planar image stored unchanged; the .r, .g and .b files hold
// its three planes, one each. A band is one run of each plane.

#include <cerrno>
#include <cstring>

#include "layout_files.hpp"

namespace rgbconv {

// The two named codes have wordings of their own; any other code is taken as an errno value and
// worded by strerror.
failure reading_failure(const input_file& file, int error)
{
    switch (error) {
    case not_a_regular_file: return {stage::reading, file.name, "not a regular file"};
    case name_holds_nul: return {stage::reading, file.name, "a file name cannot hold a NUL byte"};
    default: return {stage::reading, file.name, std::strerror(error)};
    }
}

failure writing_failure(const output_file& file, int error)
{
    // This code is tested first, as strerror is only for errno values.
    if (error == name_leads_elsewhere)
        return {stage::writing, file.name(), "the name was pointed at another file while the conversion ran"};
    return {stage::writing, file.name(), std::strerror(error)};
}

// In a 4 by 2 picture a plane is 8 bytes, so plane 2 starts at byte 16 of file 0 in a .rgb image,
// and at byte 0 of file 2 among plane files. Any kind but planes is placed as .rgb, so callers
// must pass one of those two.
plane_start plane_start_of(layout kind, const image_geometry& g, std::size_t k)
{
    if (kind == layout::planes)
        return {k, plane_file_index(g, 0, 0)};
    return {0, planar_index(g, 0, 0, k)};
}

plane_start plane_run_of(layout kind, const image_geometry& g, const band& b, std::size_t k)
{
    const plane_start start = plane_start_of(kind, g, k);
    // The band's first pixel lies equally far into each plane: in that 4 by 2 picture, a band from
    // row 1, column 0 adds 4, which puts plane 2's run at byte 20 of the .rgb file.
    return {start.file, start.offset + plane_file_index(g, b.row, b.column)};
}

namespace {

// Each plane is read straight into its place in the band, with no unpacking. The first error ends
// the loop, leaving the planes before it filled.
failure read_plane_runs(const image_input& in, const image_geometry& g, const band& b, const planar_band& planar)
{
    // One byte a sample. A single run is enough because a band is whole rows or a segment of one
    // row, so its pixels are consecutive.
    const auto run = static_cast<std::size_t>(b.pixels());
    for (std::size_t k = 0; k < 3; ++k) {
        const plane_start at = plane_run_of(in.kind, g, b, k);
        const input_file& file = in.files[at.file];
        if (const int error = read_extent(file, at.offset, planar.plane[k], run))
            return reading_failure(file, error);
    }
    return {};
}

// Mirrors read_plane_runs; after a failure, the planes already written stay in the output.
failure write_plane_runs(const image_output& out, const image_geometry& g, const band& b, const planar_band& planar)
{
    const auto run = static_cast<std::size_t>(b.pixels());
    for (std::size_t k = 0; k < 3; ++k) {
        const plane_start at = plane_run_of(out.kind, g, b, k);
        const output_file& file = out.files[at.file];
        if (const int error = write_extent(file, at.offset, planar.plane[k], run))
            return writing_failure(file, error);
    }
    return {};
}

}  // namespace

// Only the planar part of memory is used, file_area being left alone. The kind held by the input,
// not this function's name, decides where the planes are sought.
failure read_rgb(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    return read_plane_runs(in, g, b, memory.planar);
}

failure write_rgb(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    return write_plane_runs(out, g, b, memory.planar);
}

failure read_planes(const image_input& in, const image_geometry& g, const band& b, band_memory memory)
{
    return read_plane_runs(in, g, b, memory.planar);
}

failure write_planes(const image_output& out, const image_geometry& g, const band& b, band_memory memory)
{
    return write_plane_runs(out, g, b, memory.planar);
}

failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const plane_start from = plane_start_of(in.kind, g, k);
        const plane_start to = plane_start_of(out.kind, g, k);
        const copy_error error = copy_extent(in.files[from.file], from.offset, out.files[to.file], to.offset,
                                             g.plane_bytes, buffer, buffer_size);
        // A copy can fail at either end, and error.reading tells which, so that the message names
        // the right file.
        if (error.code != 0)
            return error.reading ? reading_failure(in.files[from.file], error.code)
                                 : writing_failure(out.files[to.file], error.code);
    }
    return {};
}

}  // namespace rgbconv
