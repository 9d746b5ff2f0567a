#pragma once
// rgbconv's chief header: the reader and the writer of each layout, named by their
// direction and their layout. Each opens on the files of an image, a reader on an
// input whose files are open, a writer on outputs just created; a reader of a file
// with a header reads it first and checks it against the size given, a writer writes
// its header. The engine (engine/conversion.hpp) then moves the picture through them
// band by band. Where each sample lies in each layout: geometry.hpp.

#include <memory>

#include "formats/codec.hpp"

namespace rgbconv {

using opened_reader = result<std::unique_ptr<image_reader>>;
using opened_writer = result<std::unique_ptr<image_writer>>;

// The planar image (.rgb) and the plane files (.r .g .b): each plane of a band is one
// run of a file, read or written as it is.
opened_reader read_rgb(image_input& in, const image_geometry& g);
opened_writer write_rgb(const image_output& out, const image_geometry& g);
opened_reader read_planes(image_input& in, const image_geometry& g);
opened_writer write_planes(const image_output& out, const image_geometry& g);

// The pixel-interleaved (.cpi) and line-interleaved (.cli) files.
opened_reader read_cpi(image_input& in, const image_geometry& g);
opened_writer write_cpi(const image_output& out, const image_geometry& g);
opened_reader read_cli(image_input& in, const image_geometry& g);
opened_writer write_cli(const image_output& out, const image_geometry& g);

// BMP: read as its header describes it (every uncompressed kind, run-length encoded
// 8- and 4-bit pictures, alpha where the header gives an alpha mask); written as 24
// bits, rows bottom-up.
opened_reader read_bmp(image_input& in, const image_geometry& g);
opened_writer write_bmp(const image_output& out, const image_geometry& g);
failure read_bmp_size(const input_file& file, std::int64_t& width, std::int64_t& height);

// Netpbm: PGM (P5), PPM (P6) and PAM (P7), of 1 to 65535 levels. Any of them is read
// under any of the three names, as it holds grey or colour, alpha, 8 or 16 bits; a PGM
// file is written as grey, a PPM file as colour, a PAM file as all the band holds. Their
// header's length depends on the size, so their file bytes and sample places too (of
// 8-bit samples, as rgbconv writes them from an 8-bit colour band).
opened_reader read_netpbm(image_input& in, const image_geometry& g);
failure read_netpbm_size(const input_file& file, std::int64_t& width, std::int64_t& height);
opened_writer write_pgm(const image_output& out, const image_geometry& g);
opened_writer write_ppm(const image_output& out, const image_geometry& g);
opened_writer write_pam(const image_output& out, const image_geometry& g);
std::uint64_t pgm_file_bytes(const image_geometry& g);
std::uint64_t ppm_file_bytes(const image_geometry& g);
std::uint64_t pam_file_bytes(const image_geometry& g);
sample_place pgm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);
sample_place ppm_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);
sample_place pam_place(const image_geometry& g, std::uint64_t r, std::uint64_t c, std::size_t k);

// PNG: read in every colour type and bit depth, keeping what the file holds (grey or
// colour, alpha, 8 or 16 bits) for the band; written as the band holds its pixels,
// deflated at the output's compression level, 0 (stored) to 9 (the most search), else
// at the default.
inline constexpr int png_default_compression = 2;
opened_reader read_png(image_input& in, const image_geometry& g);
opened_writer write_png(const image_output& out, const image_geometry& g);
failure read_png_size(const input_file& file, std::int64_t& width, std::int64_t& height);

// Both ends hold whole planes, each a run of a file, and of samples alike (same_planes):
// each plane is copied as one.
bool same_planes(const sample_format& from, const sample_format& to);
failure copy_planes(const image_input& in, const image_output& out, const image_geometry& g,
                    unsigned char* buffer, std::size_t buffer_size);

}  // namespace rgbconv
