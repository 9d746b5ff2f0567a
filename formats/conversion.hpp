#pragma once
// The conversion of an image from any layout to any other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernels.hpp"
#include "layouts.hpp"

namespace rgbconv {

// The planar samples a conversion moves at a time, and so about half the memory it
// needs: a band of whole rows, or a segment of one row that is wider than this.
inline constexpr std::size_t default_band_bytes = std::size_t{1} << 20;

// Converts the image in `from` to `to`, band by band. Every input is opened once, for
// reading without blocking, and must be a regular file or a block device; the bytes a
// short input does not hold read as zero, and bytes past those needed are ignored,
// each with a line in `warnings` ("pic.rgb has 5 bytes; 2 x 2 needs 12; ...; sizes
// that fit: ..."), unless `lengths` refuses them. A raw input of the right length whose
// bytes say clearly that its size is the swap of the one given, or its layout another,
// gets a warning too. A BMP input must be what its header describes, of the typed
// size. Every output is replaced only once all of them are complete: on any failure
// every output is as it was, which the reason of a failed write says. The band is
// allocated before any file is opened.
failure convert_image(const named_image& from, const named_image& to, const image_geometry& geometry,
                      std::vector<std::string>& warnings, std::size_t band_bytes = default_band_bytes,
                      wrong_length lengths = wrong_length::warned);

// Reads the image in `from` band by band as convert_image does, the same checks and
// warnings first, and hands each band's planar samples to `take`, in the order read
// (down the picture, or up it for a file whose rows must be read from the bottom).
failure read_image(const named_image& from, const image_geometry& geometry, std::vector<std::string>& warnings,
                   const std::function<void(const band&, const planar_band&)>& take,
                   std::size_t band_bytes = default_band_bytes, wrong_length lengths = wrong_length::warned);

}  // namespace rgbconv
