#pragma once
// What a conversion checks of its inputs once they are open: that each holds the bytes
// the size needs, and, for a raw input, that its bytes do not show another size or
// layout far likelier.

#include <string>
#include <vector>

#include "formats/codec.hpp"

namespace rgbconv {

class likelier_check;

// An input that does not hold exactly the bytes the typed size needs is most often a
// wrong size typed; a BMP file may carry more after its pixels. A raw input's bytes
// tell which sizes fit, and which of them are likely: a wrong length is refused or
// warned of, as `lengths` says, with the sizes that fit; a right one whose swap or
// other raw layout the bytes show clearly is warned of; that check is started in
// `beside` where one is given (likelier_check.hpp), and made here where not.
failure check_input_sizes(const image_input& in, const image_geometry& g, wrong_length lengths,
                          std::vector<std::string>& warnings, likelier_check* beside = nullptr);

// A stream that has ended short of the bytes the size needs, found at the band that
// read past its end: refused whatever `lengths` says, since the bytes the stream did
// not deliver are neither read as zero nor held for. The reason of a raw one is that
// of a wrong length refused; of a BMP or PPM one, where it ended.
failure check_stream_ends(const image_input& in, const image_geometry& g);

// The same of a stream, once it is read: one that ended short, or a raw one that goes
// on past the bytes needed (one more byte is read to see), refused or warned of.
failure check_stream_lengths(const image_input& in, const image_geometry& g, wrong_length lengths,
                             std::vector<std::string>& warnings);

// An input cut short while it was read gave zeros for the bytes it lost.
void warn_of_shrunk_inputs(const image_input& in, std::vector<std::string>& warnings);

}  // namespace rgbconv
