// The sample formats (sample_formats.hpp), each one row.

#include <iterator>

#include "formats/sample_formats.hpp"

namespace rgbconv {

namespace {

constexpr std::uint8_t no = sample_format::absent;

// Two-byte samples, little- or big-endian, the 8-bit formats' places.
constexpr sample_format wide(const char* name, std::size_t samples, std::array<std::uint8_t, 4> place, bool big)
{
    return {.name = name, .sample_bytes = 2, .samples = samples, .place = place, .big_endian = big};
}

// A 16-bit word of bit fields: red, green and blue from `shift` on, `bits` wide.
constexpr sample_format word(const char* name, std::array<std::uint8_t, 3> shift, std::array<std::uint8_t, 3> bits,
                             bool big)
{
    return {.name = name, .sample_bytes = 2, .samples = 1, .place = {0, 0, 0, no}, .big_endian = big,
            .shift = shift, .bits = bits};
}

constexpr sample_format formats[] = {
    {.name = "rgb24", .sample_bytes = 1, .samples = 3, .place = {0, 1, 2, no}},
    {.name = "bgr24", .sample_bytes = 1, .samples = 3, .place = {2, 1, 0, no}},
    {.name = "rgba", .sample_bytes = 1, .samples = 4, .place = {0, 1, 2, 3}},
    {.name = "bgra", .sample_bytes = 1, .samples = 4, .place = {2, 1, 0, 3}},
    {.name = "argb", .sample_bytes = 1, .samples = 4, .place = {1, 2, 3, 0}},
    {.name = "abgr", .sample_bytes = 1, .samples = 4, .place = {3, 2, 1, 0}},
    {.name = "rgb0", .sample_bytes = 1, .samples = 4, .place = {0, 1, 2, no}},
    {.name = "bgr0", .sample_bytes = 1, .samples = 4, .place = {2, 1, 0, no}},
    {.name = "0rgb", .sample_bytes = 1, .samples = 4, .place = {1, 2, 3, no}},
    {.name = "0bgr", .sample_bytes = 1, .samples = 4, .place = {3, 2, 1, no}},
    {.name = "gray", .sample_bytes = 1, .samples = 1, .place = {0, 0, 0, no}},
    wide("rgb48le", 3, {0, 1, 2, no}, false),
    wide("rgb48be", 3, {0, 1, 2, no}, true),
    wide("bgr48le", 3, {2, 1, 0, no}, false),
    wide("bgr48be", 3, {2, 1, 0, no}, true),
    wide("rgba64le", 4, {0, 1, 2, 3}, false),
    wide("rgba64be", 4, {0, 1, 2, 3}, true),
    wide("bgra64le", 4, {2, 1, 0, 3}, false),
    wide("bgra64be", 4, {2, 1, 0, 3}, true),
    wide("gray16le", 1, {0, 0, 0, no}, false),
    wide("gray16be", 1, {0, 0, 0, no}, true),
    word("rgb565le", {11, 5, 0}, {5, 6, 5}, false),
    word("rgb565be", {11, 5, 0}, {5, 6, 5}, true),
    word("bgr565le", {0, 5, 11}, {5, 6, 5}, false),
    word("bgr565be", {0, 5, 11}, {5, 6, 5}, true),
    word("rgb555le", {10, 5, 0}, {5, 5, 5}, false),
    word("rgb555be", {10, 5, 0}, {5, 5, 5}, true),
    word("bgr555le", {0, 5, 10}, {5, 5, 5}, false),
    word("bgr555be", {0, 5, 10}, {5, 5, 5}, true),
};

}  // namespace

std::span<const sample_format> sample_formats()
{
    return formats;
}

const sample_format* find_sample_format(std::string_view name)
{
    for (const sample_format& format : formats)
        if (name == format.name)
            return &format;
    return nullptr;
}

const sample_format& packed_rgb24()
{
    return formats[0];
}

}  // namespace rgbconv
