#include "formats/codecs/ppm_header.hpp"

#include <iterator>
#include <limits>

namespace rgbconv {

namespace {

bool is_space(unsigned char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Reads the header's fields in turn: white space and comments skipped before each.
struct header_reader {
    std::span<const unsigned char> bytes;
    std::size_t at = 0;

    bool skip_space_and_comments()
    {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                    ++at;
            } else if (is_space(bytes[at])) {
                ++at;
            } else {
                return true;
            }
        }
        return false;
    }

    // A decimal number of at most 10 digits after its leading zeros, or nothing when
    // there is none.
    bool number(std::uint64_t& value)
    {
        if (!skip_space_and_comments() || bytes[at] < '0' || bytes[at] > '9')
            return false;
        value = 0;
        for (std::size_t digits = 0; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            if (value == 0 && bytes[at] == '0')
                continue;
            if (++digits > 10)
                return false;
            value = value * 10 + (bytes[at] - '0');
        }
        return true;
    }
};

failure refused(std::string reason)
{
    return {stage::reading, {}, std::move(reason)};
}

}  // namespace

std::string encode_ppm_header(const image_geometry& g)
{
    return "P6\n" + std::to_string(g.width) + " " + std::to_string(g.height) + "\n255\n";
}

result<ppm_picture> parse_ppm_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
    if (first_bytes.size() < 2 || first_bytes[0] != 'P')
        return refused("not a PPM file: it does not begin with P6");
    if (first_bytes[1] == '3')
        return refused("a PPM file of decimal text (P3); only binary ones (P6) are read");
    if (first_bytes[1] != '6')
        return refused("not a PPM file: it does not begin with P6");
    header_reader header{first_bytes, 2};
    const auto ran_out = [&] {
        return refused(first_bytes.size() >= file_size
                           ? "too short for a PPM file (" + std::to_string(file_size) + " bytes)"
                           : "a PPM header longer than " + std::to_string(ppm_header_most_bytes) + " bytes");
    };
    const auto not_a_number = [](const char* field) {
        return refused(std::string("the PPM header's ") + field + " is not a decimal number");
    };
    std::uint64_t width = 0, height = 0, maxval = 0;
    const char* const fields[] = {"width", "height", "largest sample value"};
    std::uint64_t* const values[] = {&width, &height, &maxval};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // Each field follows white space or a comment.
        if (header.at < first_bytes.size() && !is_space(first_bytes[header.at]) && first_bytes[header.at] != '#')
            return not_a_number(fields[i]);
        if (!header.number(*values[i]))
            return header.at >= first_bytes.size() ? ran_out() : not_a_number(fields[i]);
    }
    if (header.at >= first_bytes.size())
        return ran_out();
    if (!is_space(first_bytes[header.at]))
        return not_a_number(fields[2]);
    if (width > std::numeric_limits<std::int32_t>::max() || height > std::numeric_limits<std::int32_t>::max())
        return refused("a PPM size of " + std::to_string(width) + " x " + std::to_string(height) +
                       ": a width or height is at most 2147483647");
    if (maxval == 0 || maxval > 65535)
        return refused("a largest sample value of " + std::to_string(maxval) + "; a PPM file has 1 to 65535");
    if (maxval > 255)
        return refused("16-bit samples (largest value " + std::to_string(maxval) + "); only 8-bit PPM files are read");
    return ppm_picture{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height),
                       static_cast<unsigned>(maxval), header.at + 1};  // one white-space byte ends the header
}

}  // namespace rgbconv
