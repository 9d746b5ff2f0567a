#pragma once
// The readers and writers of the layouts, one band at a time; each layout's record
// (layouts.hpp) holds its own. A reader reads the band's extents of its files (at most
// three) and unpacks them into the planar band; a writer packs the planar band and
// writes the band's extents. They keep nothing.

#include <cstddef>
#include <string>
#include <vector>

#include "formats/codecs/bmp_header.hpp"
#include "formats/codecs/bmp_rle.hpp"
#include "formats/files/file_io.hpp"
#include "formats/codecs/kernels.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

struct image_input {
    layout kind = layout::rgb;
    std::string base_name;          // as advice to rename it names it
    std::vector<input_file> files;  // the three plane files, or the one file
    std::uint64_t needed = 0;       // the bytes each file must hold for the size
    bool bands_from_the_bottom = false;  // read in the file's order, its rows bottom-up
    bmp_rows bmp;                   // where the rows of a BMP file lie
    bmp_pixels bmp_format;          // and how its pixels are stored
    mutable rle_decoder rle;        // where the run-length encoded pixels have got to
    std::uint64_t pixels_at = 0;    // where the pixels of a PPM file start
    unsigned maxval = 255;          // the largest sample value of a PPM file
};

// Whether any of the input's files is a stream, read front to back.
inline bool read_front_to_back(const image_input& in)
{
    for (const input_file& file : in.files)
        if (file.stream)
            return true;
    return false;
}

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

// The width and height in the header of `file`, as `read_header` reads it.
template <typename Picture>
failure size_in_header(const input_file& file, failure (*read_header)(const input_file& file, Picture& picture),
                       std::int64_t& width, std::int64_t& height)
{
    Picture picture;
    if (failure f = read_header(file, picture))
        return f;
    width = picture.width;
    height = picture.height;
    return {};
}

// The reading failure of a header whose size is not the one given; none where it is.
inline failure header_disagreement(const input_file& file, std::int64_t width, std::int64_t height,
                                   const image_geometry& g)
{
    if (static_cast<std::uint64_t>(width) == g.width && static_cast<std::uint64_t>(height) == g.height)
        return {};
    return {stage::reading, file.name,
            "the header says " + std::to_string(width) + " x " + std::to_string(height) + ", the size given is " +
                std::to_string(g.width) + " x " + std::to_string(g.height)};
}

// Where the band's run of plane k lies in a layout that holds whole planes.
sample_place plane_run_of(layout kind, const image_geometry& g, const band& b, std::size_t k);

// .rgb and the plane files: each plane of the band is one run, read or written as it is.
failure read_planar(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_planar(const image_output& out, const image_geometry& g, const band& b, band_memory memory);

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
failure read_bmp_size(const input_file& file, std::int64_t& width, std::int64_t& height);

// PPM: its header's length depends on the size, so its file bytes and sample places too.
std::uint64_t ppm_file_bytes(const image_geometry& g);
sample_place ppm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);
failure start_ppm_input(image_input& in, const image_geometry& g);
failure start_ppm_output(const image_output& out, const image_geometry& g);
failure read_ppm(const image_input& in, const image_geometry& g, const band& b, band_memory memory);
failure write_ppm(const image_output& out, const image_geometry& g, const band& b, band_memory memory);
failure read_ppm_size(const input_file& file, std::int64_t& width, std::int64_t& height);

}  // namespace rgbconv
