/*
 * Turns the first bytes of a netpbm file into a netpbm_picture, and a picture's size and pixel
 * format into the header to write. parse_netpbm_header() chooses by the magic number: P5 and P6
 * are read here field by field, P7 goes to parse_pam_header(), and the other kinds are refused
 * with a reason. The number, white-space and range checks that both parsers share are defined here
 * too. Nothing here touches a file, so a refusal carries no file name until the caller adds it.
 */
#include "formats/codecs/netpbm_header.hpp"

#include <iterator>
#include <limits>

#include "formats/codecs/netpbm_fields.hpp"

namespace rgbconv {

namespace {

// Reads the fields of a P5 or P6 header in turn: white space and comments skipped
// before each.
struct header_reader {
    // A view, not a copy: the caller's bytes must outlive the reader.
    std::span<const unsigned char> bytes;
    std::size_t at = 0;

    // True leaves `at` on the first byte of a field; false means the bytes ran out, with `at` at
    // their end, which is how the caller tells a header cut short from a bad one.
    bool skip_space_and_comments()
    {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                // Stops on the line end without taking it; the next turn of the loop skips it as
                // white space.
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                    ++at;
            } else if (netpbm_space(bytes[at])) {
                ++at;
            } else {
                return true;
            }
        }
        return false;
    }

    // A decimal number, or nothing when there is none (netpbm_number).
    bool number(std::uint64_t& value)
    {
        if (!skip_space_and_comments())
            return false;
        const std::size_t end = netpbm_number(bytes, at, value);
        // `at` stays on the byte that is no number, short of the end, so the caller reports a bad
        // field and not a short file.
        if (end == at)
            return false;
        at = end;
        return true;
    }
};

// The P5 or P6 header after its magic number.
result<netpbm_picture> parse_pnm_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size,
                                        const pixel_format& pixels, const char* name)
{
    // Starts past the two bytes of the magic number.
    header_reader header{first_bytes, 2};
    const auto ran_out = [&] { return netpbm_ran_out(first_bytes, file_size, name); };
    const auto not_a_number = [&](const char* field) {
        return netpbm_refused(std::string("the ") + name + " header's " + field + " is not a decimal number");
    };
    std::uint64_t width = 0, height = 0, maxval = 0;
    const char* const fields[] = {"width", "height", "largest sample value"};
    std::uint64_t* const values[] = {&width, &height, &maxval};
    // Without the check for a separator, "P512 3 255" would pass as a width of 12; it is refused
    // at the '1'. In "P5 12x7" the 'x' is reported against the height.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // Each field follows white space or a comment.
        if (header.at < first_bytes.size() && !netpbm_space(first_bytes[header.at]) && first_bytes[header.at] != '#')
            return not_a_number(fields[i]);
        if (!header.number(*values[i]))
            return header.at >= first_bytes.size() ? ran_out() : not_a_number(fields[i]);
    }
    // A number that reaches the last byte held may have been cut off, as 255 to 25, so it is not
    // accepted.
    if (header.at >= first_bytes.size())
        return ran_out();
    // A comment may not follow the largest value directly, since the pixels start one byte on.
    if (!netpbm_space(first_bytes[header.at]))
        return not_a_number(fields[2]);
    // Has to come before the casts below, which rely on its limits to lose nothing.
    if (failure f = netpbm_size_and_maxval(width, height, maxval, name))
        return f;
    // In "P5\n4 2\n255\n" the reader stops at byte 10 and the pixels start at 11. Just one byte is
    // skipped, because a first sample of 10 or 32 looks like white space.
    netpbm_picture picture{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height),
                           static_cast<unsigned>(maxval), pixels, header.at + 1};  // one white-space byte ends the header
    // 255 still fits one byte a sample; 256 and up take two.
    picture.pixels.sample_bytes = maxval > 255 ? 2 : 1;
    return picture;
}

}  // namespace

bool netpbm_space(unsigned char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

failure netpbm_refused(std::string reason)
{
    // The empty name is filled in by read_netpbm_header(), which knows the file.
    return {stage::reading, {}, std::move(reason)};
}

// `value` counts only where the result differs from `at`: a number refused for its length has
// already left its first ten digits there.
std::size_t netpbm_number(std::span<const unsigned char> bytes, std::size_t at, std::uint64_t& value)
{
    if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9')
        return at;
    value = 0;
    std::size_t end = at;
    for (std::size_t digits = 0; end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9'; ++end) {
        // Leading zeros are not counted, so "0000000000255" is 255, and "000" is a number of value
        // 0.
        if (value == 0 && bytes[end] == '0')
            continue;
        // Ten digits come to at most 9999999999, far inside 64 bits, so the sum cannot overflow.
        if (++digits > 10)
            return at;
        value = value * 10 + (bytes[end] - '0');
    }
    return end;
}

failure netpbm_ran_out(std::span<const unsigned char> first_bytes, std::uint64_t file_size, const char* name)
{
    // Where the bytes held are the whole file, it is too short; otherwise more of it was left
    // unread and the header passed the limit.
    return netpbm_refused(first_bytes.size() >= file_size
                              ? "too short for a " + std::string(name) + " file (" + std::to_string(file_size) + " bytes)"
                              : "a " + std::string(name) + " header longer than " +
                                    std::to_string(netpbm_header_most_bytes) + " bytes");
}

failure netpbm_size_and_maxval(std::uint64_t width, std::uint64_t height, std::uint64_t maxval, const char* name)
{
    // Compared at 64 bits: 4294967297 is refused here, where narrowing it first would have made it
    // 1.
    if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max())
        return netpbm_refused("a " + std::string(name) + " size of " + std::to_string(width) + " x " +
                              std::to_string(height) + ": a width or height is at most 2147483647");
    if (maxval == 0 || maxval > 65535)
        return netpbm_refused("a largest sample value of " + std::to_string(maxval) + "; a " + name +
                              " file has 1 to 65535");
    return {};
}

// The kind decides the channels and the band the sample size: a band of {3, true, 2} becomes {1,
// false, 2} for PGM and {3, false, 2} for PPM, and stays as it is for PAM.
pixel_format netpbm_pixels(netpbm_kind kind, const pixel_format& band)
{
    switch (kind) {
    case netpbm_kind::pgm: return {1, false, band.sample_bytes};
    case netpbm_kind::ppm: return {3, false, band.sample_bytes};
    case netpbm_kind::pam: break;
    }
    return band;
}

std::string encode_netpbm_header(netpbm_kind kind, const image_geometry& g, const pixel_format& pixels)
{
    const std::string width = std::to_string(g.width), height = std::to_string(g.height);
    const std::string maxval = std::to_string(pixels.most_value());
    // The pixels are written at the length of this text, so it must end with the one white-space
    // byte that the parser skips.
    if (kind != netpbm_kind::pam)
        return (kind == netpbm_kind::pgm ? "P5\n" : "P6\n") + width + " " + height + "\n" + maxval + "\n";
    // Has to agree with DEPTH: 1 and 2 for grey without and with alpha, 3 and 4 for colour.
    const char* const tuple_type = pixels.grey() ? (pixels.alpha ? "GRAYSCALE_ALPHA" : "GRAYSCALE")
                                                 : (pixels.alpha ? "RGB_ALPHA" : "RGB");
    return "P7\nWIDTH " + width + "\nHEIGHT " + height + "\nDEPTH " + std::to_string(pixels.channels()) +
           "\nMAXVAL " + maxval + "\nTUPLTYPE " + tuple_type + "\nENDHDR\n";
}

sample_format netpbm_samples(const pixel_format& pixels)
{
    // Marks the alpha place of formats without alpha. Grey formats name sample 0 for red, green
    // and blue alike.
    constexpr std::uint8_t none = sample_format::absent;
    // Indexed by colours - 1 (so 0 grey, 2 colour), alpha, and two-byte samples.
    static constexpr sample_format formats[3][2][2] = {
        {{{"gray", 1, 1, {0, 0, 0, none}}, {"gray16be", 2, 1, {0, 0, 0, none}, true}},
         {{"ya8", 1, 2, {0, 0, 0, 1}}, {"ya16be", 2, 2, {0, 0, 0, 1}, true}}},
        {},
        {{{"rgb24", 1, 3, {0, 1, 2, none}}, {"rgb48be", 2, 3, {0, 1, 2, none}, true}},
         {{"rgba", 1, 4, {0, 1, 2, 3}}, {"rgba64be", 2, 4, {0, 1, 2, 3}, true}}},
    };
    // `colours` must be 1 or 3 and `sample_bytes` 1 or 2; the empty middle entry only keeps the
    // index simple. {3, true, 2} gives formats[2][1][1], rgba64be.
    return formats[pixels.colours - 1][pixels.alpha ? 1 : 0][pixels.sample_bytes - 1];
}

result<netpbm_picture> parse_netpbm_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
    const char* const not_netpbm = "not a netpbm file: it does not begin with P5, P6 or P7";
    // The length is tested first, so an empty or one-byte file is refused before its bytes are
    // looked at.
    if (first_bytes.size() < 2 || first_bytes[0] != 'P')
        return netpbm_refused(not_netpbm);
    switch (first_bytes[1]) {
    case '5': return parse_pnm_header(first_bytes, file_size, {1, false, 1}, "PGM");
    // The one-byte samples of rgb24 are provisional: parse_pnm_header() sets the size from the
    // largest value.
    case '6': return parse_pnm_header(first_bytes, file_size, rgb24, "PPM");
    case '7': return parse_pam_header(first_bytes, file_size);
    case '1':
    case '4': return netpbm_refused("a PBM bitmap (P" + std::string(1, static_cast<char>(first_bytes[1])) +
                                    "); rgbconv reads PGM (P5), PPM (P6) and PAM (P7) files");
    case '2': return netpbm_refused("a PGM file of decimal text (P2); only binary ones (P5) are read");
    case '3': return netpbm_refused("a PPM file of decimal text (P3); only binary ones (P6) are read");
    default: return netpbm_refused(not_netpbm);
    }
}

}  // namespace rgbconv
