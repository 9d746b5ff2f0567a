#pragma once
// The band: the part of the picture a conversion moves at a time, and the memory that
// holds it on its way from the input's reader to the output's writer.

#include <array>
#include <cstddef>

#include "formats/geometry.hpp"
#include "formats/pixel.hpp"

namespace rgbconv {

// The planar band, the hub of every conversion, is the band's part of the planar image:
// a plane for each channel of its pixel format (red, green, blue or grey, then alpha),
// each plane row by row from the left. The planes have places of their own, so that
// each can sit where a file's extent reads fastest (see band_memory).
struct planar_band {
    std::array<unsigned char*, most_channels> plane{};
    pixel_format format = rgb24;

    // The plane of red, green or blue: of a grey band, its one plane for all three.
    unsigned char* colour_plane(std::size_t k) const { return plane[format.grey() ? 0 : k]; }
};

// The planar band of `pixels` pixels in one buffer, the planes one after another.
inline planar_band contiguous_planes(unsigned char* planar, std::size_t pixels, pixel_format format = rgb24)
{
    planar_band band;
    band.format = format;
    for (std::size_t k = 0; k < format.channels(); ++k)
        band.plane[k] = planar + k * pixels * format.sample_bytes;
    return band;
}

// A band's memory: the planar band, placed for this band, and a page-aligned area with
// room for the band's bytes as a file holds them and a page to spare, so that they can
// be placed by their file offset (see placed()).
struct band_memory {
    planar_band planar;
    unsigned char* file_area;
};

}  // namespace rgbconv
