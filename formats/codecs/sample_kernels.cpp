#include "formats/codecs/sample_kernels.hpp"

#include <bit>
#include <cstring>

#include "formats/codecs/kernels.hpp"

namespace rgbconv {

namespace {

constexpr bool native_big_endian = std::endian::native == std::endian::big;

std::uint16_t swapped(std::uint16_t v) { return static_cast<std::uint16_t>(v << 8 | v >> 8); }

// A file's two-byte value at `at`, and one stored there.
std::uint16_t file_word(const unsigned char* at, bool big_endian)
{
    const std::uint16_t v = load16(at);
    return big_endian == native_big_endian ? v : swapped(v);
}
void store_word(unsigned char* at, std::uint16_t v, bool big_endian)
{
    store16(at, big_endian == native_big_endian ? v : swapped(v));
}

// Round(v / 257): no v is a half away from a multiple of 257, so adding 128 rounds; and
// (v + 128) / 257 is ((v + 128) * 0xff01) >> 24 for every 16-bit v, which vectorises.
unsigned char narrowed(std::uint32_t v) { return static_cast<unsigned char>(((v + 128u) * 0xff01u) >> 24); }

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define RGBCONV_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define RGBCONV_VECTOR_CLONES
#endif

// Four lines of samples to one line of their quadruplets, and back, with a constant in
// place of a missing line; the places as constants, so that the loops vectorise.
template <bool Filled0, bool Filled1, bool Filled2, bool Filled3>
RGBCONV_VECTOR_CLONES void interleave4(const unsigned char* __restrict s0, const unsigned char* __restrict s1,
                                       const unsigned char* __restrict s2, const unsigned char* __restrict s3,
                                       unsigned char* __restrict to, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        to[4 * i + 0] = Filled0 ? s0[i] : 255;
        to[4 * i + 1] = Filled1 ? s1[i] : 255;
        to[4 * i + 2] = Filled2 ? s2[i] : 255;
        to[4 * i + 3] = Filled3 ? s3[i] : 255;
    }
}

RGBCONV_VECTOR_CLONES
void deinterleave4(const unsigned char* __restrict from, unsigned char* __restrict s0, unsigned char* __restrict s1,
                   unsigned char* __restrict s2, unsigned char* __restrict s3, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        s0[i] = from[4 * i + 0];
        s1[i] = from[4 * i + 1];
        s2[i] = from[4 * i + 2];
        s3[i] = from[4 * i + 3];
    }
}

// Two-byte samples `step` bytes apart narrowed into a plane, or copied, in either byte
// order; the step and order as constants where they are the common ones.
template <std::size_t Step, bool Swap>
void take_words(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count, bool narrow)
{
    if (narrow) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = load16(from + i * Step);
            to[i] = narrowed(Swap ? swapped(v) : v);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = load16(from + i * Step);
        store16(to + 2 * i, Swap ? swapped(v) : v);
    }
}

template <std::size_t Step, bool Swap>
void put_words(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count, bool widen)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = widen ? static_cast<std::uint16_t>(from[i] * 257) : load16(from + 2 * i);
        store16(to + i * Step, Swap ? swapped(v) : v);
    }
}

template <bool Swap>
void take_words_at(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count, bool narrow)
{
    switch (step) {
    case 2: return take_words<2, Swap>(from, to, count, narrow);
    case 6: return take_words<6, Swap>(from, to, count, narrow);
    case 8: return take_words<8, Swap>(from, to, count, narrow);
    default:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = Swap ? swapped(load16(from + i * step)) : load16(from + i * step);
            if (narrow)
                to[i] = narrowed(v);
            else
                store16(to + 2 * i, v);
        }
    }
}

template <bool Swap>
void put_words_at(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count, bool widen)
{
    switch (step) {
    case 2: return put_words<2, Swap>(from, to, count, widen);
    case 6: return put_words<6, Swap>(from, to, count, widen);
    case 8: return put_words<8, Swap>(from, to, count, widen);
    default:
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = widen ? static_cast<std::uint16_t>(from[i] * 257) : load16(from + 2 * i);
            store16(to + i * step, Swap ? swapped(v) : v);
        }
    }
}

// A strided copy of bytes; the step a constant where it is one of the common ones, so
// that the compiler can vectorise it.
template <std::size_t Step>
void gather_bytes(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i * Step];
}
template <std::size_t Step>
void scatter_bytes(const unsigned char* __restrict from, unsigned char* __restrict to, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i * Step] = from[i];
}

void gather(const unsigned char* from, std::size_t step, unsigned char* to, std::size_t count)
{
    switch (step) {
    case 1: std::memcpy(to, from, count); return;
    case 2: gather_bytes<2>(from, to, count); return;
    case 3: gather_bytes<3>(from, to, count); return;
    case 4: gather_bytes<4>(from, to, count); return;
    default:
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i * step];
    }
}

void scatter(const unsigned char* from, unsigned char* to, std::size_t step, std::size_t count)
{
    switch (step) {
    case 1: std::memcpy(to, from, count); return;
    case 2: scatter_bytes<2>(from, to, count); return;
    case 3: scatter_bytes<3>(from, to, count); return;
    case 4: scatter_bytes<4>(from, to, count); return;
    default:
        for (std::size_t i = 0; i < count; ++i)
            to[i * step] = from[i];
    }
}

// Where stored sample s of a file takes its samples from a band: channel k, or none.
constexpr std::size_t no_channel = most_channels;
std::size_t channel_stored_at(const sample_format& file, const pixel_format& band, std::size_t s)
{
    for (std::size_t c = 0; c < rgb24.colours; ++c)
        if (file.place[c] == s)
            return band.grey() || file.grey() ? 0 : c;
    if (file.place[3] == s && band.alpha)
        return band.alpha_channel();
    return no_channel;
}

// The luma of a colour band's pixels into stored grey samples.
void store_luma(const planar_band& band, std::size_t first, std::size_t count, const sample_format& file,
                unsigned char* to, std::size_t step)
{
    const auto luma = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return (299 * r + 587 * g + 114 * b + 500) / 1000;
    };
    if (band.format.sample_bytes == 1) {
        const unsigned char* r = band.plane[0] + first;
        const unsigned char* g = band.plane[1] + first;
        const unsigned char* b = band.plane[2] + first;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t y = luma(r[i], g[i], b[i]);
            if (file.sample_bytes == 1)
                to[i * step] = static_cast<unsigned char>(y);
            else
                store_word(to + i * step, static_cast<std::uint16_t>(y * 257), file.big_endian);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 2 * (first + i);
        const std::uint32_t y = luma(load16(band.plane[0] + at), load16(band.plane[1] + at), load16(band.plane[2] + at));
        store_word(to + i * step, static_cast<std::uint16_t>(y), file.big_endian);
    }
}

}  // namespace

std::size_t stored_place(const sample_format& file, const pixel_format& band, std::size_t k)
{
    if (band.alpha && k == band.alpha_channel())
        return file.place[3];
    return file.grey() ? file.place[0] : file.place[k];
}

bool stored_as_band(const sample_format& file, const pixel_format& band)
{
    return !file.packed() && file.sample_bytes == band.sample_bytes &&
           (file.sample_bytes == 1 || file.big_endian == native_big_endian);
}

const unsigned char* samples_as_stored(const planar_band& band, const sample_format& file, std::size_t s)
{
    if (!stored_as_band(file, band.format) || (file.grey() && !band.format.grey() && s == file.place[0]))
        return nullptr;
    const std::size_t k = channel_stored_at(file, band.format, s);
    return k == no_channel ? nullptr : band.plane[k];
}

void unpack_channel(const unsigned char* from, std::size_t step, const sample_format& file,
                    const planar_band& band, std::size_t k, std::size_t first, std::size_t count)
{
    unsigned char* to = band.plane[k] + first * band.format.sample_bytes;
    if (file.sample_bytes == 1)
        return gather(from, step, to, count);
    const bool narrow = band.format.sample_bytes == 1;
    if (file.big_endian == native_big_endian)
        return take_words_at<false>(from, step, to, count, narrow);
    take_words_at<true>(from, step, to, count, narrow);
}

void pack_stored(const planar_band& band, std::size_t first, std::size_t count, const sample_format& file,
                 std::size_t s, unsigned char* to, std::size_t step)
{
    if (file.grey() && !band.format.grey() && s == file.place[0])
        return store_luma(band, first, count, file, to, step);
    const std::size_t k = channel_stored_at(file, band.format, s);
    if (k == no_channel) {
        for (std::size_t i = 0; i < count; ++i)
            if (file.sample_bytes == 1)
                to[i * step] = 255;
            else
                store16(to + i * step, 0xffff);
        return;
    }
    const unsigned char* from = band.plane[k] + first * band.format.sample_bytes;
    if (file.sample_bytes == 1)
        return scatter(from, to, step, count);
    const bool widen = band.format.sample_bytes == 1;
    if (file.big_endian == native_big_endian)
        return put_words_at<false>(from, to, step, count, widen);
    put_words_at<true>(from, to, step, count, widen);
}

void unpack_pixels(const unsigned char* bytes, const sample_format& file, const planar_band& band,
                   std::size_t first, std::size_t count)
{
    if (file.packed()) {
        // Each field's 8-bit values, looked up: the fields are at most 6 bits.
        std::array<std::array<unsigned char, 64>, 3> wide{};
        for (std::size_t c = 0; c < rgb24.colours; ++c) {
            const std::uint32_t most = (1u << file.bits[c]) - 1;
            for (std::uint32_t v = 0; v <= most; ++v)
                wide[c][v] = widened(v, most);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t w = file_word(bytes + 2 * i, file.big_endian);
            for (std::size_t c = 0; c < rgb24.colours; ++c)
                band.plane[c][first + i] = wide[c][(w >> file.shift[c]) & ((1u << file.bits[c]) - 1)];
        }
        return;
    }
    if (file.samples == 4 && file.sample_bytes == 1 && band.format.sample_bytes == 1) {
        // Where the band has no plane for a stored sample, its samples go to a spare one.
        std::array<unsigned char*, 4> to{};
        for (std::size_t k = 0; k < band.format.channels(); ++k)
            to[stored_place(file, band.format, k)] = band.plane[k] + first;
        for (std::size_t s = 0; s < 4; ++s)
            if (to[s] == nullptr) {
                for (std::size_t k = 0; k < most_channels; ++k)
                    if (band.plane[k] != nullptr && k >= band.format.channels()) {
                        to[s] = band.plane[k] + first;
                        break;
                    }
            }
        if (to[0] && to[1] && to[2] && to[3])
            return deinterleave4(bytes, to[0], to[1], to[2], to[3], count);
    }
    if (file.samples == 3 && band.format == rgb24 && file.sample_bytes == 1) {
        // The places are a permutation of 0, 1, 2: the rgb24 kernel with its planes in
        // the file's order.
        planar_band by_place;
        for (std::size_t c = 0; c < rgb24.colours; ++c)
            by_place.plane[file.place[c]] = band.plane[c] + first;
        return unpack_cpi(bytes, by_place, count);
    }
    for (std::size_t k = 0; k < band.format.channels(); ++k)
        unpack_channel(bytes + stored_place(file, band.format, k) * file.sample_bytes, file.pixel_bytes(), file,
                       band, k, first, count);
}

void pack_pixels(const planar_band& band, std::size_t first, std::size_t count, const sample_format& file,
                 unsigned char* bytes)
{
    if (file.packed()) {
        // Each 8-bit value's field, round(v * most / 255), in its place, looked up.
        std::array<std::array<std::uint16_t, 256>, 3> field{};
        for (std::size_t c = 0; c < rgb24.colours; ++c) {
            const std::uint32_t most = (1u << file.bits[c]) - 1;
            for (std::uint32_t v = 0; v < 256; ++v)
                field[c][v] = static_cast<std::uint16_t>((v * most * 2 + 255) / 510 << file.shift[c]);
        }
        const unsigned char* r = band.colour_plane(0) + first;
        const unsigned char* g = band.colour_plane(1) + first;
        const unsigned char* b = band.colour_plane(2) + first;
        for (std::size_t i = 0; i < count; ++i)
            store_word(bytes + 2 * i, static_cast<std::uint16_t>(field[0][r[i]] | field[1][g[i]] | field[2][b[i]]),
                       file.big_endian);
        return;
    }
    if (file.samples == 4 && file.sample_bytes == 1 && band.format.sample_bytes == 1 &&
        !(file.grey() && !band.format.grey())) {
        std::array<const unsigned char*, 4> from{};
        for (std::size_t s = 0; s < 4; ++s)
            from[s] = samples_as_stored(band, file, s);
        const auto with = [&](auto kernel) { kernel(from[0], from[1], from[2], from[3], bytes, count); };
        const unsigned index = (from[0] ? 8u : 0u) | (from[1] ? 4u : 0u) | (from[2] ? 2u : 0u) | (from[3] ? 1u : 0u);
        switch (index) {
        case 15: return with(interleave4<true, true, true, true>);
        case 14: return with(interleave4<true, true, true, false>);
        case 7: return with(interleave4<false, true, true, true>);
        default: break;  // a grey band: the sample kernels below
        }
    }
    if (file.samples == 3 && band.format == rgb24 && file.sample_bytes == 1) {
        planar_band by_place;
        for (std::size_t c = 0; c < rgb24.colours; ++c)
            by_place.plane[file.place[c]] = band.plane[c] + first;
        return pack_cpi(by_place, bytes, count);
    }
    for (std::size_t s = 0; s < file.samples; ++s)
        pack_stored(band, first, count, file, s, bytes + s * file.sample_bytes, file.pixel_bytes());
}

}  // namespace rgbconv
