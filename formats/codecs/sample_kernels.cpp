#include "formats/codecs/sample_kernels.hpp"

#include <bit>
#include <cstring>

#include "formats/codecs/kernels.hpp"
#include "formats/codecs/sample_loops.hpp"

namespace rgbconv {

namespace {

constexpr bool native_big_endian = std::endian::native == std::endian::big;

// A file's two-byte value stored at `at`.
void store_word(unsigned char* at, std::uint16_t v, bool big_endian)
{
    store16(at, big_endian == native_big_endian ? v : swapped(v));
}

std::array<unsigned, 3> fields_of(const std::array<std::uint8_t, 3>& of)
{
    return {of[0], of[1], of[2]};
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
    take_words(from, step, to, count, band.format.sample_bytes == 1, file.big_endian != native_big_endian);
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
    put_words(from, to, step, count, band.format.sample_bytes == 1, file.big_endian != native_big_endian);
}

void unpack_pixels(const unsigned char* bytes, const sample_format& file, const planar_band& band,
                   std::size_t first, std::size_t count)
{
    if (file.packed())
        return unpack_words(bytes, fields_of(file.bits), fields_of(file.shift), file.big_endian != native_big_endian,
                            band.plane[0] + first, band.plane[1] + first, band.plane[2] + first, count);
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
    if (file.packed())
        return pack_words(band.colour_plane(0) + first, band.colour_plane(1) + first, band.colour_plane(2) + first,
                          fields_of(file.bits), fields_of(file.shift), file.big_endian != native_big_endian, bytes,
                          count);
    if (file.samples == 4 && file.sample_bytes == 1 && band.format.sample_bytes == 1 &&
        !(file.grey() && !band.format.grey())) {
        std::array<const unsigned char*, 4> from{};
        for (std::size_t s = 0; s < 4; ++s)
            from[s] = samples_as_stored(band, file, s);
        if (interleave4(from, bytes, count))
            return;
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
