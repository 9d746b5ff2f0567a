#pragma once
// The readers and writers of the five layouts, one band at a time. A reader reads the
// band's extents of its files (at most three) and unpacks them into the planar band; a
// writer packs the planar band and writes the band's extents. They keep nothing.

#include <cstddef>
#include <vector>

#include "file_io.hpp"
#include "image_files.hpp"
#include "kernels.hpp"

namespace rgbconv {

struct image_input {
    layout kind;
    std::vector<input_file> files;  // the three plane files, or the one file
    bmp_rows bmp;                   // where the rows of a BMP file lie
};

struct image_output {
    layout kind;
    std::vector<output_file> files;
};

// A band's memory: the planar band, placed for this band, and a page-aligned area with
// room for the band's bytes as a file holds them and a page to spare, so that they can
// be placed by their file offset (see placed()).
struct band_memory {
    planar_band planar;
    unsigned char* file_area;
};

failure reading_failure(const input_file& file, int error);
failure writing_failure(const output_file& file, int error);

// Where plane k of the planar image starts: in the .rgb file at k*P, or at the start
// of its own plane file.
struct plane_start {
    std::size_t file;
    std::uint64_t offset;
};
plane_start plane_start_of(layout kind, const image_geometry& g, std::size_t k);
// Where the band's run of plane k lies in those files.
plane_start plane_run_of(layout kind, const image_geometry& g, const band& b, std::size_t k);

failure read_rgb(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_rgb(const image_output& out, const image_geometry& g, const band& b, band_memory memory);
failure read_planes(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_planes(const image_output& out, const image_geometry& g, const band& b, band_memory memory);

// Both ends hold whole planes, each a run of a file: each plane is copied as one.
failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size);

failure read_cpi(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_cpi(const image_output& out, const image_geometry& g, const band& b, band_memory memory);
failure read_cli(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_cli(const image_output& out, const image_geometry& g, const band& b, band_memory memory);

// Before the first band: the reader learns where the rows lie, the writer writes the header.
failure start_bmp_input(image_input& in, const image_geometry& g);
failure start_bmp_output(const image_output& out, const image_geometry& g);
failure read_bmp(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_bmp(const image_output& out, const image_geometry& g, const band& b, band_memory memory);

}  // namespace rgbconv
