#pragma once
// A picture drawn in a terminal's character cells: each cell an upper half block
// (U+2580) two pixels tall, its foreground the upper pixel and its background the lower,
// in 24-bit colour escapes or the 256-colour palette; or, with no colour, each cell one
// character of a ramp of shades by the luminance of its two pixels' mean. The picture is
// scaled down, never up, its aspect kept, each drawn pixel the mean of the pixels it
// covers (a box filter), summed band by band as the picture is read.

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

// How the cells are drawn.
enum class drawing {
    true_colour,  // 24-bit colour escapes
    palette,      // the nearest colours of the 256-colour palette's cube and greys
    shades,       // no escapes: " .:-=+*#%@", darkest to brightest
};

class preview {
public:
    preview(const image_geometry& g, drawn_size drawn);

    // Adds the pixels of a band, in any order the bands come.
    void take(const band& b, const planar_band& planar);

    // The lines of cells, each ending with a newline, in colour after a reset.
    std::string text(drawing how) const;

    // The lines of cells, without their newlines: drawn_width() cells each.
    std::vector<std::string> lines(drawing how) const;

    std::uint64_t drawn_width() const { return drawn_.width; }

private:
    struct colour {
        unsigned red, green, blue;
    };
    colour mean_at(std::uint64_t pixel) const;  // the drawn pixel's rounded mean
    std::string cell_text(std::uint64_t upper, drawing how) const;

    std::uint64_t width_, height_;
    drawn_size drawn_;
    std::vector<std::uint64_t> sums_;    // red, green, blue of each drawn pixel
    std::vector<std::uint64_t> counts_;  // the pixels it covers
};

// The shade of a colour: its luminance round(0.299 R + 0.587 G + 0.114 B) from 0 to 255
// in ten steps of the ramp.
char shade_of(unsigned red, unsigned green, unsigned blue);

// The 256-colour palette's nearest index to a colour: of the 6x6x6 cube or the 24 greys.
unsigned palette_index(unsigned red, unsigned green, unsigned blue);

}  // namespace rgbconv
