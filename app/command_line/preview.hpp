#pragma once
// A picture drawn in a terminal's character cells: each cell an upper half block
// (U+2580) two pixels tall, its foreground the upper pixel and its background the lower,
// in 24-bit colour escapes or the 256-colour palette. The picture is scaled down, never
// up, its aspect kept, each drawn pixel the mean of the pixels it covers (a box
// filter), summed band by band as the picture is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/geometry.hpp"
#include "formats/codecs/kernels.hpp"

namespace rgbconv {

struct drawn_size {
    std::uint64_t width = 0;   // pixels across: cells
    std::uint64_t height = 0;  // pixels down: two to a line of cells
};

// The size that a width x height picture is drawn in within `columns` cells across
// and `lines` lines down (0: as many as it takes).
drawn_size drawn_size_of(std::uint64_t width, std::uint64_t height, std::uint64_t columns, std::uint64_t lines);

class preview {
public:
    preview(const image_geometry& g, drawn_size drawn);

    // Adds the pixels of a band, in any order the bands come.
    void take(const band& b, const planar_band& planar);

    // The lines of cells, each ending with a reset and a newline. With no 24-bit colour,
    // each colour is the nearest of the 256-colour palette's cube and greys.
    std::string text(bool true_colour) const;

private:
    std::uint64_t width_, height_;
    drawn_size drawn_;
    std::vector<std::uint64_t> sums_;    // red, green, blue of each drawn pixel
    std::vector<std::uint64_t> counts_;  // the pixels it covers
};

// The 256-colour palette's nearest index to a colour: of the 6x6x6 cube or the 24 greys.
unsigned palette_index(unsigned red, unsigned green, unsigned blue);

}  // namespace rgbconv
