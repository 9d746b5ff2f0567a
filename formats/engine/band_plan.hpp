#pragma once
// How a conversion cuts the picture into bands, and the memory that holds one.

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "formats/codec.hpp"

namespace rgbconv {

// Bands of `rows` whole rows where one row fits the band, else each row in segments of
// `columns` pixels.
struct band_plan {
    std::size_t rows = 0;  // 0: segments
    std::size_t columns = 0;
    std::size_t channels = 0;      // planes of the planar band
    pixel_format planar = rgb24;   // the most the planar band holds
    std::size_t plane_bytes = 0;   // of the largest band, in each plane
    std::size_t file_bytes = 0;    // of the largest band as the two ends' files hold it
};

// What a band must hold between two ends: the planar band at the most both ends
// hold, and the band's bytes as the larger of the two ends' files holds them.
struct band_needs {
    pixel_format planar;
    std::size_t file_pixel_bytes;
    std::size_t row_padding;
};

// What a band needs between an input of `from` and an output of `to` (the input's
// layout and format again for a reading alone).
band_needs needs_between(const layout_record& from, const sample_format& from_format, const layout_record& to,
                         const sample_format& to_format);

// The plan for about `band_bytes` bytes of planar samples a band.
band_plan plan_bands(const image_geometry& g, std::size_t band_bytes, const band_needs& needs);

// The band's memory: a page-aligned block holding an area for each plane of the planar
// band and one for the band as a file holds it, each with a page to spare.
struct band_areas {
    struct release {
        void operator()(unsigned char* block) const { std::free(block); }
    };
    std::unique_ptr<unsigned char, release> block;  // null where it could not be had
    std::size_t bytes = 0;
    std::array<unsigned char*, most_channels> plane{};
    unsigned char* file_area = nullptr;
};

band_areas make_band_areas(const band_plan& plan);

// The band's memory placed for band `b`: where `plane_files` holds whole planes (the end
// of the conversion that reads or writes each plane straight from the planar band),
// each plane sits at its file offset's place in its page.
band_memory place_band(const band_areas& areas, const layout_record* plane_files, const image_geometry& g,
                       const band& b);

}  // namespace rgbconv
