/*
 * Builds PNG files from planar RGB bytes and decodes PNG files again, using zlib only for
 * deflating, inflating and CRCs, so that the converter is checked against separate code. Writing
 * goes from samples to packed rows, filtered rows, one zlib stream and finally chunks; reading
 * takes the same steps backwards. Both directions share the filter prediction, which must see
 * unfiltered bytes on either side. The writer covers palettes, low depths and interlacing, while
 * the reader accepts just non-interlaced grey or colour of 8 or 16 bits and gives a reason for
 * what it refuses.
 */
#include "png_test_files.hpp"

#include <zlib.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace rgbconv::test {

namespace {

void put_u32(bytes& to, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<unsigned char>(v >> shift));
}

// Reads four big-endian bytes, which the caller must know to be there. Each is widened to unsigned
// before its shift, so a first byte of 0x80 or more doesn't reach an int's sign bit.
std::uint32_t get_u32(const unsigned char* at)
{
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// Picks whichever of a, b and c is nearest to a + b - c. Ties go to a, then b, and PNG fixes that
// order. With a = 10, b = 40, c = 30 the estimate is 20, a and c are both 10 away, and a is taken.
int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The filter's prediction of a byte from the one to its left (a), above (b) and above left (c).
int predicted(int filter, int a, int b, int c)
{
    // The sum for filter 3 is made in int, so 250 and 252 average to 251 without wrapping. Filter
    // 0 falls to the default and predicts 0.
    switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: return paeth(a, b, c);
    default: return 0;
    }
}

// The pixels of one interlacing pass: the first at column x0 and row y0, then every dx columns and
// dy rows.
struct pass {
    int x0, y0, dx, dy;
};
// The seven passes together take each pixel exactly once. Their order is the order of their rows
// in the stream.
constexpr pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A picture without interlacing is a single pass over every pixel, so png_file needs just one loop
// for both kinds.
constexpr pass whole{0, 0, 1, 1};

}  // namespace

bytes png_chunk(const std::string& type, const bytes& data)
{
    // Laid out by index: GCC 12 warns falsely of inserts into a vector this small.
    bytes chunk(12 + data.size());
    // Writes big-endian at a given index, since the chunk already has its final size: 4 bytes each
    // for length, type and CRC, plus the data. The type must have at least four characters.
    const auto set_u32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            chunk[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    set_u32(0, static_cast<std::uint32_t>(data.size()));
    std::copy_n(type.begin(), 4, chunk.begin() + 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    // The CRC covers type and data but not the length, so it starts at byte 4 and spans 4 +
    // data.size() bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(4 + data.size()));
    set_u32(8 + data.size(), static_cast<std::uint32_t>(crc));
    return chunk;
}

// Widens an 8-bit sample to 16 bits with v as the high byte either way. For 200 (0xc8), v * 257
// gives 0xc8c8, while low_bytes gives 0xc87b, whose low byte differs from the high one.
unsigned png_wide_sample(unsigned v, const png_making& how)
{
    return how.low_bytes ? v << 8 | ((v * 7 + 3) & 0xff) : v * 257;
}

// Needs planar to hold three planes of width * height bytes, and idat_bytes to be above zero, or
// the loop that cuts the IDAT chunks would not advance.
bytes png_file(const bytes& planar, int width, int height, const png_making& how)
{
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const auto sample = [&](std::size_t k, std::size_t r, std::size_t c) { return unsigned{planar[k * w * h + r * w + c]}; };
    // Maps each colour, packed as 0xRRGGBB, to its palette index. Repeated colours are kept once,
    // and the indices can be given only after all pixels have been seen.
    std::map<std::uint32_t, unsigned> palette;
    if (how.colour_type == 3)
        for (std::size_t r = 0; r < h; ++r)
            for (std::size_t c = 0; c < w; ++c)
                palette.emplace(sample(0, r, c) << 16 | sample(1, r, c) << 8 | sample(2, r, c), 0);
    unsigned index = 0;
    bytes plte;
    // The map runs in ascending colour order, and index and PLTE entry are made in the same step,
    // so entry n is the colour with index n. The number of colours must fit the bit depth.
    for (auto& [colour, at] : palette) {
        at = index++;
        for (int shift : {16, 8, 0})
            plte.push_back(static_cast<unsigned char>(colour >> shift));
    }
    const int channels = how.colour_type == 2 ? 3 : how.colour_type == 4 ? 2 : how.colour_type == 6 ? 4 : 1;
    const int bits = channels * how.bit_depth;
    // The distance in bytes from a byte to its left neighbour for the filters. It is 6 for 16-bit
    // RGB, and at least 1 where several pixels share a byte.
    const std::size_t pixel_bytes = static_cast<std::size_t>(std::max(1, bits / 8));

    // Each pixel's values, in the file's order, at the file's depth.
    const auto values = [&](std::size_t r, std::size_t c) {
        std::vector<unsigned> v;
        // Keeps the top bits of the sample: 200 at depth 2 is 200 >> 6 = 3. The min keeps the
        // shift at 0 for 16 bits, where the widening below does the work.
        const unsigned grey = sample(0, r, c) >> (8 - std::min(8, how.bit_depth));
        switch (how.colour_type) {
        case 0: v = {grey}; break;
        case 3: v = {palette.at(sample(0, r, c) << 16 | sample(1, r, c) << 8 | sample(2, r, c))}; break;
        // Alpha is the inverse of the first sample, so it varies with the picture and a reader
        // that mixes it into the colours gives other values.
        case 4: v = {sample(0, r, c), 255u - sample(0, r, c)}; break;
        case 6: v = {sample(0, r, c), sample(1, r, c), sample(2, r, c), 255u - sample(0, r, c)}; break;
        default: v = {sample(0, r, c), sample(1, r, c), sample(2, r, c)};
        }
        if (how.bit_depth == 16)
            for (unsigned& x : v)
                x = png_wide_sample(x, how);
        return v;
    };

    bytes raw;
    for (const pass& p : how.interlaced ? std::span<const pass>(adam7) : std::span<const pass>(&whole, 1)) {
        // Rounds up the number of columns in the pass. For 13 columns, starting at 4 in steps of
        // 8, (13 + 8 - 4 - 1) / 8 = 2: columns 4 and 12.
        const std::size_t pw = (w + static_cast<std::size_t>(p.dx - p.x0) - 1) / static_cast<std::size_t>(p.dx);
        const std::size_t ph = (h + static_cast<std::size_t>(p.dy - p.y0) - 1) / static_cast<std::size_t>(p.dy);
        // An empty pass adds nothing to the stream. Without this skip, a pass with rows but no
        // columns would still write a filter byte for each row.
        if (w <= static_cast<std::size_t>(p.x0) || h <= static_cast<std::size_t>(p.y0))
            continue;
        const std::size_t line_bytes = (pw * static_cast<std::size_t>(bits) + 7) / 8;
        // The row above the first one counts as zeros, and this starts afresh in each pass,
        // because every pass is filtered as a picture of its own.
        bytes above(line_bytes, 0);
        for (std::size_t pr = 0; pr < ph; ++pr) {
            bytes line(line_bytes, 0);
            std::size_t bit = 0;
            for (std::size_t pc = 0; pc < pw; ++pc)
                for (unsigned v : values(pr * static_cast<std::size_t>(p.dy) + static_cast<std::size_t>(p.y0),
                                         pc * static_cast<std::size_t>(p.dx) + static_cast<std::size_t>(p.x0))) {
                    if (how.bit_depth == 16) {
                        line[bit / 8] = static_cast<unsigned char>(v >> 8);
                        line[bit / 8 + 1] = static_cast<unsigned char>(v);
                    } else {
                        // Packs from the high bits down: at depth 2 the third pixel starts at bit
                        // 4 and is shifted by 8 - 2 - 4 = 2. The OR relies on the line having
                        // started as zeros.
                        line[bit / 8] |= static_cast<unsigned char>(v << (8 - static_cast<std::size_t>(how.bit_depth) - bit % 8));
                    }
                    bit += static_cast<std::size_t>(how.bit_depth);
                }
            raw.push_back(static_cast<unsigned char>(how.filter));
            for (std::size_t i = 0; i < line_bytes; ++i) {
                const int a = i >= pixel_bytes ? line[i - pixel_bytes] : 0;
                const int c = i >= pixel_bytes ? above[i - pixel_bytes] : 0;
                // The difference wraps modulo 256: a byte of 5 predicted as 10 is stored as 251,
                // and the reader's 251 + 10 wraps back to 5.
                raw.push_back(static_cast<unsigned char>(line[i] - predicted(how.filter, a, above[i], c)));
            }
            // Keeps the unfiltered row, since the next row's prediction works from original bytes.
            above = line;
        }
    }
    // compressBound gives room for the worst case. compress2 then sets deflated_size to the length
    // really used, and the resize cuts off the rest.
    uLongf deflated_size = compressBound(static_cast<uLong>(raw.size()));
    bytes deflated(deflated_size);
    compress2(deflated.data(), &deflated_size, raw.data(), static_cast<uLong>(raw.size()), 6);
    deflated.resize(deflated_size);

    bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(width));
    put_u32(ihdr, static_cast<std::uint32_t>(height));
    // The two zeros are the compression and filter methods, the only ones PNG defines. With the
    // interlace flag the header data comes to 13 bytes.
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(how.bit_depth), static_cast<unsigned char>(how.colour_type), 0, 0,
                             static_cast<unsigned char>(how.interlaced)});
    const auto append = [&](const bytes& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
    append(png_chunk("IHDR", ihdr));
    // These come before PLTE because PNG wants gAMA ahead of the palette. gAMA holds the value
    // times 100000, and 0x3a98 is 15000.
    if (how.ancillary) {
        append(png_chunk("gAMA", {0, 0, 0x3a, 0x98}));  // 0.15: pixels that gamma would change a lot
        append(png_chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}));
    }
    if (how.colour_type == 3) {
        append(png_chunk("PLTE", plte));
        // Makes every palette entry half transparent. It has to stand after PLTE and before the
        // first IDAT.
        append(png_chunk("tRNS", bytes(palette.size(), 128)));
    }
    // For grey and RGB, tRNS names one colour as transparent, with two bytes a sample at any
    // depth. The colour of the top left pixel is used, so at least one pixel matches.
    if (how.trns && (how.colour_type == 0 || how.colour_type == 2)) {
        bytes trns;
        for (unsigned v : values(0, 0)) {
            trns.push_back(static_cast<unsigned char>(v >> 8));
            trns.push_back(static_cast<unsigned char>(v));
        }
        append(png_chunk("tRNS", trns));
    }
    // Cuts the one zlib stream without regard to its content; the last chunk takes what is left.
    // 50 bytes at 20 each give chunks of 20, 20 and 10.
    for (std::size_t at = 0; at < deflated.size(); at += how.idat_bytes)
        append(png_chunk("IDAT", bytes(deflated.begin() + static_cast<std::ptrdiff_t>(at),
                                       deflated.begin() + static_cast<std::ptrdiff_t>(std::min(deflated.size(), at + how.idat_bytes)))));
    append(png_chunk("IEND", {}));
    return file;
}

std::optional<png_decoded> decode_png(const bytes& file, std::string& reason)
{
    const bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) {
        reason = "no signature";
        return std::nullopt;
    }
    png_decoded png;
    bytes deflated;
    bool ended = false;
    // 12 bytes is the size of a chunk without data, so fewer left over can't be one. The loop
    // stops at IEND and doesn't look at what follows it.
    for (std::size_t at = 8; at + 12 <= file.size() && !ended;) {
        const std::uint32_t length = get_u32(&file[at]);
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const unsigned char* data = &file[at + 8];
        // The length test must come first: it keeps the CRC from being computed over bytes past
        // the end of the file.
        if (at + 12 + length > file.size() ||
            crc32(crc32(0, nullptr, 0), &file[at + 4], length + 4) != get_u32(data + length)) {
            reason = "a chunk " + type + " that is cut short or has a bad CRC";
            return std::nullopt;
        }
        if (type == "IHDR") {
            png.width = get_u32(data);
            png.height = get_u32(data + 4);
            png.bit_depth = data[8];
            png.colour_type = data[9];
            const bool known_type = png.colour_type == 0 || png.colour_type == 2 || png.colour_type == 4 || png.colour_type == 6;
            if (length != 13 || (png.bit_depth != 8 && png.bit_depth != 16) || !known_type || data[12] != 0) {
                reason = "not grey or colour of 8 or 16 bits, non-interlaced";
                return std::nullopt;
            }
        } else if (type == "IDAT") {
            // The pieces are joined before inflating, because one zlib stream runs through all
            // IDAT chunks.
            deflated.insert(deflated.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        } else {
            reason = "a chunk " + type + " rgbconv does not write";
            return std::nullopt;
        }
        at += 12 + length;
    }
    const std::size_t channels = png.colour_type == 2 ? 3 : png.colour_type == 4 ? 2 : png.colour_type == 6 ? 4 : 1;
    const std::size_t sample_bytes = static_cast<std::size_t>(png.bit_depth / 8);
    const std::size_t pixel_bytes = channels * sample_bytes;
    const std::size_t line_bytes = pixel_bytes * png.width;
    // Each row has one filter byte ahead of its pixels.
    bytes raw(png.height * (line_bytes + 1));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // A stream that holds too much makes uncompress fail, but one that ends early and cleanly
    // returns Z_OK with a smaller raw_size, so the size is compared as well.
    if (!ended || uncompress(raw.data(), &raw_size, deflated.data(), static_cast<uLong>(deflated.size())) != Z_OK ||
        raw_size != raw.size()) {
        reason = "no IEND, or pixels that do not inflate to the size";
        return std::nullopt;
    }
    bytes above(line_bytes, 0), line(line_bytes);
    for (std::size_t r = 0; r < png.height; ++r) {
        const unsigned char* in = &raw[r * (line_bytes + 1)];
        // Has to be checked here, as predicted() would treat an unknown filter like filter 0.
        if (in[0] > 4) {
            reason = "a filter past 4";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < line_bytes; ++i) {
            // The left neighbour comes from the row being rebuilt, so the bytes must be restored
            // from left to right.
            const int a = i >= pixel_bytes ? line[i - pixel_bytes] : 0, c = i >= pixel_bytes ? above[i - pixel_bytes] : 0;
            line[i] = static_cast<unsigned char>(in[1 + i] + predicted(in[0], a, above[i], c));
        }
        for (std::size_t i = 0; i < line_bytes; i += sample_bytes)  // big-endian
            png.samples.push_back(static_cast<std::uint16_t>(sample_bytes == 2 ? line[i] << 8 | line[i + 1] : line[i]));
        above = line;
    }
    return png;
}

std::optional<bytes> planar_of_png(const bytes& file, std::string& reason)
{
    const std::optional<png_decoded> png = decode_png(file, reason);
    if (!png)
        return std::nullopt;
    // Other kinds that decode_png accepts are refused here, because the loop below relies on three
    // samples a pixel, each fitting a byte.
    if (png->colour_type != 2 || png->bit_depth != 8) {
        reason = "not 8-bit RGB";
        return std::nullopt;
    }
    // Sample k of pixel p moves from 3 * p + k to k * plane + p. In a picture of 2 pixels, the
    // green of the second goes from index 4 to 1 * 2 + 1 = 3.
    const std::size_t plane = png->width * png->height;
    bytes planar(3 * plane);
    for (std::size_t p = 0; p < plane; ++p)
        for (std::size_t k = 0; k < 3; ++k)
            planar[k * plane + p] = static_cast<unsigned char>(png->samples[3 * p + k]);
    return planar;
}

}  // namespace rgbconv::test
