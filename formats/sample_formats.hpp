#pragma once
// The sample formats of a raw file (-f, -F): how the samples of each pixel lie in its
// bytes. The names are those people who pipe raw frames already know: rgb24, bgra,
// rgb48le, gray16be, rgb565le, ...
//
// A pixel stores `samples` samples of `sample_bytes` bytes each, in a pixel-interleaved
// file one after another, in a planar or line-interleaved file each in a plane or line
// of its own. Red, green, blue and alpha lie at the stored places `place` names; a grey
// format's one place is red, green and blue alike. A place no channel names
// is padding (the 0 of rgb0): ignored when read, written as the largest value.
// A packed format stores each pixel as one 16-bit word of bit fields (rgb565: red in
// the top five bits, green the next six, blue the low five; rgb555 leaves the top bit
// unused); its fields widen to 8 bits as round(v * 255 / most) and narrow back as
// round(v * most / 255).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/pixel.hpp"

namespace rgbconv {

struct sample_format {
    static constexpr std::uint8_t absent = 0xff;

    const char* name;
    std::size_t sample_bytes;  // 1, or 2 (a packed format: its word)
    std::size_t samples;       // stored for each pixel, padding included
    // The stored place of red, green, blue and alpha; `absent` where none is stored.
    std::array<std::uint8_t, 4> place;
    bool big_endian = false;  // of two-byte samples and words
    // A packed format's fields of red, green and blue: the lowest bit and the width.
    std::array<std::uint8_t, 3> shift = {0, 0, 0};
    std::array<std::uint8_t, 3> bits = {0, 0, 0};

    constexpr std::size_t pixel_bytes() const { return sample_bytes * samples; }
    constexpr bool packed() const { return bits[0] != 0; }
    constexpr bool grey() const { return !packed() && place[0] == place[1] && place[1] == place[2]; }
    constexpr bool has_alpha() const { return place[3] != absent; }
    constexpr bool padded() const { return samples > (grey() ? 1u : 3u) + (has_alpha() ? 1u : 0u); }
    // What a band needs to hold all of it.
    constexpr pixel_format holds() const
    {
        return {grey() ? 1u : 3u, has_alpha(), packed() ? 1u : sample_bytes};
    }
    bool operator==(const sample_format& other) const { return std::string_view(name) == other.name; }
};

// Every format, 8-bit first, then 16-bit, then packed.
std::span<const sample_format> sample_formats();
// The table's row of the format `name` (its address is the format's identity), or nothing.
const sample_format* find_sample_format(std::string_view name);
// Three 8-bit samples a pixel, red, green, blue: the raw file of the menu.
const sample_format& packed_rgb24();

}  // namespace rgbconv
