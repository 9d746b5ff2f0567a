// The samples the size guess compares of a candidate (sample_channels.hpp).

#include "formats/guess/sample_channels.hpp"

#include <bit>

#include "formats/codecs/sample_loops.hpp"

namespace rgbconv {

std::size_t compared_channels(const candidate_layout& at)
{
    return at.format && at.format->grey() ? 1 : sampled_channels;
}

std::uint64_t read_span(const candidate_layout& at)
{
    // A candidate without a format takes the 1 too, so the null check comes first.
    return at.format && at.format->packed() ? at.format->pixel_bytes() : 1;
}

void decode_words(const sample_format& format, const unsigned char* words, std::size_t count, unsigned char* planes)
{
    constexpr bool native_big_endian = std::endian::native == std::endian::big;
    // The flag is true only where the format's byte order differs from the machine's. The planes
    // lie back to back, so `planes` needs room for 3 * count bytes: 4 words fill planes at 0, 4
    // and 8.
    unpack_words(words, {format.bits[0], format.bits[1], format.bits[2]}, {format.shift[0], format.shift[1], format.shift[2]},
                 format.big_endian != native_big_endian, planes, planes + count, planes + 2 * count, count);
}

}  // namespace rgbconv
