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
// coder of their own.
inline const layout all_layouts[] = {layout::rgb, layout::planes, layout::cpi, layout::cli, layout::bmp, layout::ppm};
const char* layout_title(layout kind);

// Writes the files of a layout under a base name, and reads them back.
void write_layout(layout kind, const std::string& base_name, const std::vector<bytes>& files);
std::vector<std::optional<bytes>> read_layout(layout kind, const std::string& base_name);

}  // namespace rgbconv::test
