#pragma once
// How the pixels of a picture are held in a band: its channels and the bytes of each
// sample. A colour pixel has red, green and blue (channels 0, 1, 2), a grey one a single
// grey channel 0; alpha, where held, is the channel after them. Samples of two bytes are
// 0 to 65535, in the machine's own byte order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rgbconv {

inline constexpr std::size_t most_channels = 4;

struct pixel_format {
    std::size_t colours = 3;  // 3: red, green, blue; 1: grey
    bool alpha = false;
    std::size_t sample_bytes = 1;

    constexpr std::size_t channels() const { return colours + (alpha ? 1 : 0); }
    constexpr std::size_t pixel_bytes() const { return channels() * sample_bytes; }
    constexpr bool grey() const { return colours == 1; }
    constexpr std::size_t alpha_channel() const { return colours; }
    constexpr std::uint32_t most_value() const { return sample_bytes == 1 ? 255 : 65535; }
    constexpr bool operator==(const pixel_format&) const = default;
};

// Three 8-bit samples, red, green and blue.
inline constexpr pixel_format rgb24{3, false, 1};

// What a picture of `in` becomes on its way to an end that can hold `out`: grey or
// colour as it is (an end writes grey as r = g = b, colour into grey as its luma), alpha
// where both hold it, two-byte samples where both do.
constexpr pixel_format carried(const pixel_format& in, const pixel_format& out)
{
    return {in.colours, in.alpha && out.alpha, std::min(in.sample_bytes, out.sample_bytes)};
}

// Whether a band of `within` has room for one of `format`.
constexpr bool fits_within(const pixel_format& format, const pixel_format& within)
{
    return format.channels() <= within.channels() && format.sample_bytes <= within.sample_bytes;
}

// A two-byte sample as it lies in memory, read and written without regard to alignment.
inline std::uint16_t load16(const unsigned char* at)
{
    std::uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline void store16(unsigned char* at, std::uint16_t v)
{
    std::memcpy(at, &v, sizeof v);
}
// A two-byte sample in the other byte order.
constexpr std::uint16_t swapped(std::uint16_t v)
{
    return static_cast<std::uint16_t>(v << 8 | v >> 8);
}

}  // namespace rgbconv
