// The sample formats a raw file's bytes suggest beside rgb24 (format_guess.hpp).

#include "formats/guess/format_guess.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "formats/guess/byte_statistics.hpp"
#include "formats/guess/planes_together.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t blocks = 4;
constexpr std::uint64_t block_bytes = 16 << 10;
// A file shorter gives too few bytes for a byte in every four to be constant by more
// than chance.
constexpr std::uint64_t fewest_bytes_told = 4096;

// The value that the bytes at `place` of every `period` hold throughout the blocks, if
// they all hold one.
std::optional<unsigned char> constant_at(const std::vector<unsigned char>& bytes, std::uint64_t period, std::uint64_t place)
{
    const unsigned char first = bytes[place];
    for (std::uint64_t i = place; i < bytes.size(); i += period)
        if (bytes[i] != first)
            return std::nullopt;
    return first;
}

// The four-byte formats whose alpha or padding lies where the bytes are constant.
std::vector<const sample_format*> four_byte_formats(const std::vector<unsigned char>& bytes)
{
    std::array<std::optional<unsigned char>, 4> constant;
    for (std::uint64_t p = 0; p < 4; ++p)
        constant[p] = constant_at(bytes, 4, p);
    const auto count = std::count_if(constant.begin(), constant.end(), [](const auto& c) { return c.has_value(); });
    if (count != 1)  // none, or a picture flat in some channels
        return {};
    // The other bytes seldom hold the constant's value: where they mostly do, as in a
    // pattern of lines on black, the constant byte may be a column of the pattern.
    const unsigned char value = **std::find_if(constant.begin(), constant.end(), [](const auto& c) { return c.has_value(); });
    const auto holding_it = static_cast<double>(std::count(bytes.begin(), bytes.end(), value));
    if (holding_it - static_cast<double>(bytes.size()) / 4 > 0.25 * 0.75 * static_cast<double>(bytes.size()))
        return {};
    if (constant[3])
        return {find_sample_format(*constant[3] == 0xff ? "rgba" : "rgb0")};
    if (constant[0])
        return {find_sample_format(*constant[0] == 0xff ? "argb" : "0rgb")};
    return {};
}

// How much a byte differs from the one two bytes on, at the even places and at the odd:
// the high bytes of 16-bit samples change far less than the low bytes between them.
std::vector<const sample_format*> two_byte_formats(const std::vector<unsigned char>& bytes, byte_blocks blocks,
                                                   std::uint64_t file_bytes)
{
    // To the same byte of the next pixel, of 2, 4, 6 or 8 bytes: the least change.
    double change[2] = {HUGE_VAL, HUGE_VAL};
    for (std::size_t lag = 2; lag <= 8; lag += 2) {
        double sums[2] = {0, 0};
        for (std::size_t i = 0; i + lag < bytes.size(); ++i)
            sums[i % 2] += std::abs(bytes[i] - bytes[i + lag]);
        for (std::size_t parity = 0; parity < 2; ++parity)
            change[parity] = std::min(change[parity], sums[parity]);
    }
    const auto samples = static_cast<double>(bytes.size() / 2);
    const double low = std::max(change[0], change[1]) / samples, high = std::min(change[0], change[1]) / samples;
    // 8-bit samples widened to 16 bits as v * 257: each sample's two bytes alike, though
    // a sample's low byte and the next one's high byte are not, or in a flat picture
    // are only far more often. Their byte order cannot be told; little-endian is the usual.
    std::uint64_t unlike[2] = {0, 0};
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        unlike[i % 2] += bytes[i] != bytes[i + 1];
    const bool widened = static_cast<double>(unlike[0]) <= 0.001 * samples && unlike[1] >= 16 &&
                         unlike[1] >= 10 * unlike[0];
    // Packed words' low bytes change much more than their high ones too, but their
    // fields, decoded, are smooth.
    if (!widened)
        if (const sample_format* packed = packed_format_shown(blocks))
            return {packed};
    // Or low bytes as good as random, and high bytes that change a fraction of that.
    if (!widened && !(low > 40 && high * 4 < low))
        return {};
    const bool little_endian = widened || change[1] < change[0];  // the odd bytes are the high ones
    std::vector<const sample_format*> found;
    const char* const names[][2] = {{"rgb48be", "rgb48le"}, {"rgba64be", "rgba64le"}, {"gray16be", "gray16le"}};
    const std::uint64_t pixel_bytes[] = {6, 8, 2};
    for (std::size_t i = 0; i < 3; ++i)
        if (file_bytes % pixel_bytes[i] == 0)
            found.push_back(find_sample_format(names[i][little_endian]));
    return found;
}

}  // namespace

suggested_formats formats_to_weigh(std::uint64_t file_bytes, const byte_reader& read)
{
    suggested_formats suggested;
    if (file_bytes < fewest_bytes_told)
        return suggested;
    // Blocks of a multiple of 8 bytes from places that are too, so that a byte's place in
    // a block is its place in the file's pixels of 2, 4, 6 or 8 bytes.
    const std::uint64_t block = std::min(block_bytes, file_bytes / blocks / 24 * 24);
    std::vector<unsigned char> bytes(blocks * block);
    std::array<std::span<const unsigned char>, blocks> each;
    for (std::uint64_t j = 0; j < blocks; ++j) {
        const std::uint64_t at = j * (file_bytes - block) / (blocks - 1) / 24 * 24;
        if ((suggested.failed = read(0, at, bytes.data() + j * block, block)))
            return suggested;
        each[j] = {bytes.data() + j * block, block};
    }
    suggested.bytes_read = bytes.size();
    suggested.grey_possible = changes_show_no_pixel(each);
    if (file_bytes % 4 == 0)
        suggested.formats = four_byte_formats(bytes);
    if (suggested.formats.empty() && file_bytes % 2 == 0)
        suggested.formats = two_byte_formats(bytes, each, file_bytes);
    if (suggested.formats.empty() && looks_grey(each)) {
        // The bytes of a planar colour picture look grey too, but its thirds go together.
        std::optional<double> together;
        if (file_bytes % 3 == 0)
            if ((suggested.failed = thirds_together(read, 0, file_bytes / 3, together, suggested.bytes_read)))
                return suggested;
        if (!(together && *together > thirds_alike))
            suggested.formats = {find_sample_format("gray")};
    }
    return suggested;
}

std::uint64_t telling_byte(const sample_format& format, std::size_t channel)
{
    if (format.packed())
        return 0;
    const std::uint64_t high = format.sample_bytes == 2 && !format.big_endian ? 1 : 0;
    return format.place[channel] * format.sample_bytes + high;
}

const sample_format* red_and_blue_swapped(const sample_format& format)
{
    if (format.grey())
        return nullptr;
    for (const sample_format& other : sample_formats())
        if (format.packed() && other.packed() && other.big_endian == format.big_endian && other.bits == format.bits &&
            other.shift[0] == format.shift[2] && other.shift[2] == format.shift[0])
            return &other;
    for (const sample_format& other : sample_formats())
        if (other.sample_bytes == format.sample_bytes && other.samples == format.samples &&
            other.big_endian == format.big_endian && !other.packed() && other.place[0] == format.place[2] &&
            other.place[2] == format.place[0] && other.place[1] == format.place[1] && other.place[3] == format.place[3])
            return &other;
    return nullptr;
}

}  // namespace rgbconv
