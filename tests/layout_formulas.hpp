#pragma once
// Every layout written out from its definition, sample by sample, independently of the
// code under test: where sample k of pixel (r, c) lies, and the files of a picture.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/layouts.hpp"
#include "test_support.hpp"

namespace rgbconv::test {

struct sample_place {
    std::size_t file;  // which of the layout's files (the plane files are three)
    std::uint64_t offset;
};

sample_place place_of(layout kind, std::uint64_t width, std::uint64_t height, std::uint64_t r, std::uint64_t c,
                      std::uint64_t k);

// Where sample k of pixel (r, c) lies in a BMP pixel array of rows `stride` bytes
// apart, stored bottom-up or top-down.
std::uint64_t bmp_pixel_place(std::uint64_t height, std::uint64_t stride, bool bottom_up,
                              std::uint64_t r, std::uint64_t c, std::uint64_t k);

// The 54-byte header of a width x height BMP file as rgbconv writes it.
bytes written_bmp_header(std::uint32_t width, std::uint32_t height);

// The files of the layout that hold a planar picture, in the order of file_names().
std::vector<bytes> layout_files(layout kind, const bytes& planar, int width, int height);

// The planar picture read from the layout's files: samples they do not hold are zero.
bytes planar_from(layout kind, const std::vector<bytes>& files, int width, int height);

// The layouts whose bytes are a formula of the samples' places. A PNG file's bytes are
// what deflate makes of them: its tests (png_test.cpp) compare pixels, through a PNG
// coder of their own. A PGM file holds the luma of the colours (netpbm_test.cpp).
inline const layout all_layouts[] = {layout::rgb, layout::planes, layout::cpi, layout::cli,
                                     layout::bmp, layout::ppm,    layout::pam};
const char* layout_title(layout kind);

// A raw file with a header, padded lines and several pictures, as --offset, --stride and
// --frame describe it: `offset` header bytes, each line (a plane's row in .rgb and the
// plane files, a pixel row in .cpi, a channel's line of a row in .cli) `stride` bytes
// after the one before (0: packed), `pictures` pictures back to back of which `frame` is
// the one that holds the samples.
struct raw_model {
    std::uint64_t offset = 0;
    std::uint64_t stride = 0;
    std::uint64_t pictures = 1;
    std::uint64_t frame = 0;
};

// The packed bytes of a line of a raw layout: width, or 3 x width in .cpi.
std::uint64_t line_bytes_of(layout kind, std::uint64_t width);

// Where sample k of pixel (r, c) lies in a raw layout's files of that model.
sample_place raw_place_of(layout kind, std::uint64_t width, std::uint64_t height, const raw_model& model,
                          std::uint64_t r, std::uint64_t c, std::uint64_t k);

// The files of a raw layout of that model holding the planar picture in picture
// `frame`: every other byte (the header, the padding, the other pictures) is `filler`
// plus its offset, so that a byte read from the wrong place shows.
std::vector<bytes> raw_layout_files(layout kind, const bytes& planar, int width, int height, const raw_model& model,
                                    unsigned char filler = 0xa5);

// Writes the files of a layout under a base name, and reads them back.
void write_layout(layout kind, const std::string& base_name, const std::vector<bytes>& files);
std::vector<std::optional<bytes>> read_layout(layout kind, const std::string& base_name);

}  // namespace rgbconv::test
