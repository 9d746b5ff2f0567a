#pragma once
// The conversion of an image from any layout to any other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/codecs/kernels.hpp"
#include "formats/image_files.hpp"
#include "formats/layouts.hpp"

namespace rgbconv {

// The planar samples of a band: a band of whole rows, or a segment of one row that is
// wider than this. A conversion holds two bands, one read while the other is written,
// each beside its bytes as a file holds them: about four times this in all, as much as
// one band of twice the size.
inline constexpr std::size_t default_band_bytes = std::size_t{512} << 10;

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

// Opens the files of `from` for a conversion, before its size is known, so that a
// stream's header is read once: by the layout's header_size, then by the conversion.
// A stream is refused or read front to back, as `streams` says.
failure open_image(const named_image& from, image_input& in, stream_inputs streams);

// Converts the image opened in `in`, as above. Where an input or an output is a
// stream, the bands follow its order, and what the other end needs in another order
// is held in memory: the red and green planes of a planar input, or the rows of an
// output stored the other way up. A stream that ends short is refused at the band that
// reads past its end (check_stream_ends); one that goes on is checked once read.
failure convert_image(image_input& in, const named_image& to, const image_geometry& geometry,
                      std::vector<std::string>& warnings, std::size_t band_bytes = default_band_bytes,
                      wrong_length lengths = wrong_length::warned);

// Reads the image in `from` band by band as convert_image does, the same checks and
// warnings first, and hands each band's planar samples to `take`, in the order read
// (down the picture, or up it for a file whose rows must be read from the bottom).
failure read_image(const named_image& from, const image_geometry& geometry, std::vector<std::string>& warnings,
                   const std::function<void(const band&, const planar_band&)>& take,
                   std::size_t band_bytes = default_band_bytes, wrong_length lengths = wrong_length::warned);
failure read_image(image_input& in, const image_geometry& geometry, std::vector<std::string>& warnings,
                   const std::function<void(const band&, const planar_band&)>& take,
                   std::size_t band_bytes = default_band_bytes, wrong_length lengths = wrong_length::warned);

}  // namespace rgbconv
