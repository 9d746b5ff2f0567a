#pragma once
// How the pixels of a picture are held, in a band and in the bytes of a file: how many
// channels each pixel has and how many bytes each of its samples takes. Channel k is
// red, green, blue for k = 0, 1, 2, and alpha for 3.

#include <cstddef>

namespace rgbconv {

inline constexpr std::size_t most_channels = 4;

struct pixel_format {
    std::size_t channels;
    std::size_t sample_bytes;

    constexpr std::size_t pixel_bytes() const { return channels * sample_bytes; }
    constexpr bool operator==(const pixel_format&) const = default;
};

// Three 8-bit samples, red, green and blue: what every layout holds today.
inline constexpr pixel_format rgb24{3, 1};
static_assert(rgb24.channels <= most_channels);

}  // namespace rgbconv
