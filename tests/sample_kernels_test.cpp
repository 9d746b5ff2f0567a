// The sample kernels of every sample format against the bytes its name describes,
// written here from the names (a letter for each stored sample, the byte order after),
// at lengths that are not multiples of any vector width, from bands of 8 and 16 bits.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/codecs/sample_kernels.hpp"

namespace rgbconv::test {
namespace {

// A format as its name spells it: the stored samples' letters in order (r g b a, y for
// grey, 0 for padding), the bytes of each, the byte order.
struct spelled {
    const char* name;
    std::string samples;
    std::size_t bytes;
    bool big;
};

const spelled formats[] = {
    {"rgb24", "rgb", 1, false},     {"bgr24", "bgr", 1, false},     {"rgba", "rgba", 1, false},
    {"bgra", "bgra", 1, false},     {"argb", "argb", 1, false},     {"abgr", "abgr", 1, false},
    {"rgb0", "rgb0", 1, false},     {"bgr0", "bgr0", 1, false},     {"0rgb", "0rgb", 1, false},
    {"0bgr", "0bgr", 1, false},     {"gray", "y", 1, false},        {"rgb48le", "rgb", 2, false},
    {"rgb48be", "rgb", 2, true},    {"bgr48le", "bgr", 2, false},   {"bgr48be", "bgr", 2, true},
    {"rgba64le", "rgba", 2, false}, {"rgba64be", "rgba", 2, true},  {"bgra64le", "bgra", 2, false},
    {"bgra64be", "bgra", 2, true},  {"gray16le", "y", 2, false},    {"gray16be", "y", 2, true},
};

constexpr std::size_t counts[] = {1, 7, 31, 33, 1000};

// A band of `count` pixels of `format`, with random samples.
struct test_band {
    pixel_format format;
    std::vector<unsigned char> memory;
    planar_band planar;

    test_band(pixel_format f, std::size_t count, unsigned seed) : format(f), memory(f.pixel_bytes() * count)
    {
        std::mt19937 random(seed);
        for (unsigned char& byte : memory)
            byte = static_cast<unsigned char>(random());
        planar = contiguous_planes(memory.data(), count, format);
    }
    std::uint32_t sample(std::size_t k, std::size_t i) const
    {
        const unsigned char* at = planar.plane[k] + i * format.sample_bytes;
        return format.sample_bytes == 1 ? *at : load16(at);
    }
};

std::uint32_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (2 * (299 * r + 587 * g + 114 * b) + 1000) / 2000;  // halves up
}

// The file's bytes of a band's pixels: each stored sample from its channel, widened from
// 8 bits as v * 257, grey from colour as luma, a missing alpha or padding the most.
std::vector<unsigned char> expected_bytes(const spelled& f, const test_band& band, std::size_t count)
{
    const pixel_format& b = band.format;
    const std::uint32_t most = f.bytes == 1 ? 255 : 65535;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < count; ++i)
        for (const char letter : f.samples) {
            const std::size_t colour = std::string("rgb").find(letter);
            const bool widen = b.sample_bytes == 1 && f.bytes == 2;
            std::uint32_t v = most;  // padding, or an alpha the band has not
            if (colour != std::string::npos)
                v = band.sample(b.grey() ? 0 : colour, i) * (widen ? 257 : 1);
            else if (letter == 'y')
                v = (b.grey() ? band.sample(0, i) : luma(band.sample(0, i), band.sample(1, i), band.sample(2, i))) *
                    (widen ? 257 : 1);
            else if (letter == 'a' && b.alpha)
                v = band.sample(b.alpha_channel(), i) * (widen ? 257 : 1);
            for (std::size_t byte = 0; byte < f.bytes; ++byte) {
                const std::size_t shift = 8 * (f.big ? f.bytes - 1 - byte : byte);
                bytes.push_back(static_cast<unsigned char>(v >> shift));
            }
        }
    return bytes;
}

TEST(sample_kernels, pack_every_format_from_bands_of_8_and_16_bits)
{
    for (const spelled& f : formats) {
        const sample_format format = *find_sample_format(f.name);
        for (const pixel_format band_format :
             {pixel_format{3, false, 1}, pixel_format{3, true, 1}, pixel_format{1, false, 1}, pixel_format{3, true, 2},
              pixel_format{1, true, 2}}) {
            if (band_format.sample_bytes > f.bytes)
                continue;  // a band is never wider than the file it is written to
            for (const std::size_t count : counts) {
                const test_band band(band_format, count, static_cast<unsigned>(count));
                std::vector<unsigned char> bytes(format.pixel_bytes() * count + 1, 0xee);
                pack_pixels(band.planar, 0, count, format, bytes.data());
                EXPECT_EQ(bytes.back(), 0xee) << f.name << ": past the pixels";
                bytes.pop_back();
                EXPECT_EQ(bytes, expected_bytes(f, band, count))
                    << f.name << " from " << band_format.channels() << " channels of " << band_format.sample_bytes
                    << " bytes, " << count << " pixels";
            }
        }
    }
}

TEST(sample_kernels, unpack_every_format_to_what_it_holds_and_to_8_bits)
{
    for (const spelled& f : formats) {
        const sample_format format = *find_sample_format(f.name);
        const pixel_format held = format.holds();
        for (const pixel_format band_format : {held, pixel_format{held.colours, false, 1}}) {
            for (const std::size_t count : counts) {
                // Bytes written from a band of what the file holds read back into it
                // unchanged, and narrowed to 8 bits as round(v / 257).
                const test_band source(held, count, static_cast<unsigned>(count) + 5);
                std::vector<unsigned char> bytes(format.pixel_bytes() * count);
                pack_pixels(source.planar, 0, count, format, bytes.data());
                test_band read(band_format, count, 1);
                unpack_pixels(bytes.data(), format, read.planar, 0, count);
                for (std::size_t k = 0; k < band_format.channels(); ++k)
                    for (std::size_t i = 0; i < count; ++i) {
                        const std::uint32_t v = source.sample(k, i);
                        const std::uint32_t expected =
                            band_format.sample_bytes == held.sample_bytes ? v : (2 * v + 257) / 514;
                        ASSERT_EQ(read.sample(k, i), expected) << f.name << " channel " << k << " pixel " << i;
                    }
            }
        }
    }
}

// Packed words: each field round(v * most / 255) in its place, read back as
// round(field * 255 / most).
TEST(sample_kernels, pack_and_unpack_the_fields_of_packed_words)
{
    struct packed {
        const char* name;
        std::size_t red_shift, green_shift, blue_shift, red_bits, green_bits, blue_bits;
        bool big;
    };
    const packed words[] = {{"rgb565le", 11, 5, 0, 5, 6, 5, false}, {"rgb565be", 11, 5, 0, 5, 6, 5, true},
                            {"bgr565le", 0, 5, 11, 5, 6, 5, false}, {"bgr565be", 0, 5, 11, 5, 6, 5, true},
                            {"rgb555le", 10, 5, 0, 5, 5, 5, false}, {"rgb555be", 10, 5, 0, 5, 5, 5, true},
                            {"bgr555le", 0, 5, 10, 5, 5, 5, false}, {"bgr555be", 0, 5, 10, 5, 5, 5, true}};
    for (const packed& p : words) {
        const sample_format format = *find_sample_format(p.name);
        const std::size_t count = 300;
        const test_band band(rgb24, count, 3);
        std::vector<unsigned char> bytes(2 * count);
        pack_pixels(band.planar, 0, count, format, bytes.data());
        test_band read(rgb24, count, 4);
        unpack_pixels(bytes.data(), format, read.planar, 0, count);
        const std::size_t shifts[] = {p.red_shift, p.green_shift, p.blue_shift};
        const std::size_t bits[] = {p.red_bits, p.green_bits, p.blue_bits};
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t first = bytes[2 * i], second = bytes[2 * i + 1];
            const std::uint32_t word = p.big ? first << 8 | second : second << 8 | first;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t most = (1u << bits[k]) - 1;
                const std::uint32_t field = (2 * band.sample(k, i) * most + 255) / 510;
                ASSERT_EQ((word >> shifts[k]) & most, field) << p.name << " channel " << k << " pixel " << i;
                ASSERT_EQ(read.sample(k, i), (2 * field * 255 + most) / (2 * most)) << p.name;
            }
        }
    }
}

}  // namespace
}  // namespace rgbconv::test
