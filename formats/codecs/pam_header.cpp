// The P7 (PAM) header, line by line (netpbm_header.hpp).

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "formats/codecs/netpbm_fields.hpp"
#include "formats/codecs/netpbm_header.hpp"

namespace rgbconv {

namespace {

// White space within a line: any but its newline.
bool blank(unsigned char ch)
{
    return ch != '\n' && netpbm_space(ch);
}

// Stops at line.size() when only blanks remain, so callers compare the result with the size to
// learn that nothing else stands on the line.
std::size_t skip_blanks(std::span<const unsigned char> line, std::size_t at)
{
    while (at < line.size() && blank(line[at]))
        ++at;
    return at;
}

// A view into the header's own bytes, not a copy: it has no terminating zero and holds only as
// long as they do.
std::string_view text_of(std::span<const unsigned char> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Words of the header as a message can show them: printable, and not too long.
std::string shown(std::string_view text)
{
    // A longer text is cut to its first 24 characters and "..." is added, 27 in all; a byte
    // outside printable ASCII becomes '?', so that a damaged header puts no control characters
    // into a message.
    constexpr std::size_t most = 24;
    std::string shown;
    for (const char ch : text.substr(0, most))
        shown += ch >= ' ' && ch <= '~' ? ch : '?';
    return text.size() > most ? shown + "..." : shown;
}

struct tuple_type {
    const char* name;
    pixel_format pixels;  // of one-byte samples
};

// The tuple types of pictures; a black and white picture is a grey one of maxval 1.
constexpr tuple_type tuple_types[] = {
    {"GRAYSCALE", {1, false, 1}},     {"GRAYSCALE_ALPHA", {1, true, 1}},
    {"RGB", rgb24},                   {"RGB_ALPHA", {3, true, 1}},
    {"BLACKANDWHITE", {1, false, 1}}, {"BLACKANDWHITE_ALPHA", {1, true, 1}},
};

// The enum below indexes the values found in this order, so the two must list the fields alike.
constexpr const char* numbered_fields[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
enum numbered_field : std::size_t { width_field, height_field, depth_field, maxval_field };

// The pixels of a tuple type and depth, or the reason there are none.
result<pixel_format> pixels_of(const std::string& type, std::uint64_t samples)
{
    const std::string reads = "GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA";
    // This has to come before the table is indexed by depth: a depth of 0 would wrap round in
    // samples - 1.
    if (samples < 1 || samples > 4)
        return netpbm_refused("a depth of " + std::to_string(samples) + " samples a pixel; rgbconv reads PAM files of 1 to 4: " + reads);
    // The first four entries of tuple_types stand in order of depth, 1 to 4, and must stay so: a
    // depth of 3 takes entry 2, RGB.
    if (type.empty())  // a depth alone: what each depth holds
        return tuple_types[samples - 1].pixels;
    for (const tuple_type& known : tuple_types) {
        if (type != known.name)
            continue;
        // The depth must agree with the type's own count: RGB with a depth of 4 is refused rather
        // than read as colour with alpha.
        if (known.pixels.channels() != samples)
            return netpbm_refused("a tuple type of " + type + " and a depth of " + std::to_string(samples) + "; " +
                                  type + " has " + std::to_string(known.pixels.channels()) + " samples a pixel");
        return known.pixels;
    }
    return netpbm_refused("a tuple type of '" + shown(type) + "', which rgbconv does not read; it reads " + reads);
}

}  // namespace

// Walks the header a line at a time, collecting the four numbers and the tuple type in whatever
// order they come, and judges them together only after ENDHDR. The walk starts behind the two
// bytes "P7", which the caller has already seen.
result<netpbm_picture> parse_pam_header(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
    // Each line up to its newline; none left: the file or the bytes looked at ended.
    std::size_t at = 2;
    const auto next_line = [&]() -> std::optional<std::span<const unsigned char>> {
        // The min matters for input of fewer than two bytes, where the starting offset lies past
        // the end and subspan would be undefined.
        const std::span<const unsigned char> rest = first_bytes.subspan(std::min(at, first_bytes.size()));
        const auto newline = std::find(rest.begin(), rest.end(), '\n');
        if (newline == rest.end())
            return std::nullopt;
        const std::span<const unsigned char> line = rest.first(static_cast<std::size_t>(newline - rest.begin()));
        // The one more steps over the newline, so once ENDHDR is read this offset is that of the
        // first pixel byte.
        at += line.size() + 1;
        return line;
    };
    const auto ran_out = [&] {
        // If the bytes given are the whole file, the file itself is short; otherwise the header
        // outgrew the part that was looked at.
        return netpbm_refused(first_bytes.size() >= file_size
                                  ? "the PAM header has no ENDHDR line before the file ends (" +
                                        std::to_string(file_size) + " bytes)"
                                  : "a PAM header longer than " + std::to_string(netpbm_header_most_bytes) + " bytes");
    };

    const std::optional<std::span<const unsigned char>> magic = next_line();
    if (!magic)
        return ran_out();
    // Blanks after P7 are let pass, anything else on the line is not.
    if (skip_blanks(*magic, 0) != magic->size())
        return netpbm_refused("not a PAM file: its first line is not P7 alone");
    std::array<std::optional<std::uint64_t>, std::size(numbered_fields)> values;
    std::string type;
    for (;;) {
        const std::optional<std::span<const unsigned char>> line = next_line();
        if (!line)
            return ran_out();
        const std::size_t begin = skip_blanks(*line, 0);
        if (begin == line->size() || (*line)[begin] == '#')
            continue;  // a blank line or a comment
        std::size_t end = begin;
        while (end < line->size() && !blank((*line)[end]))
            ++end;
        const std::string_view name = text_of(line->subspan(begin, end - begin));
        const std::size_t value_at = skip_blanks(*line, end);
        if (name == "ENDHDR") {
            if (value_at != line->size())
                return netpbm_refused("the PAM header's ENDHDR line goes on after it");
            break;
        }
        if (name == "TUPLTYPE") {
            std::size_t value_end = line->size();
            // Drops trailing blanks, which would otherwise keep a type from matching its name in
            // the table; blanks inside the value stay.
            while (value_end > value_at && blank((*line)[value_end - 1]))
                --value_end;
            if (value_end == value_at)
                return netpbm_refused("the PAM header has a TUPLTYPE line with no tuple type");
            // Lines "RGB" and "ALPHA" give "RGB ALPHA", which is compared whole and matches no
            // entry.
            if (!type.empty())
                type += ' ';
            type += text_of(line->subspan(value_at, value_end - value_at));
            continue;
        }
        const auto known = std::find(std::begin(numbered_fields), std::end(numbered_fields), name);
        if (known == std::end(numbered_fields))
            return netpbm_refused("a line '" + shown(name) +
                                  "' in the PAM header, none of WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE and ENDHDR");
        // An optional, not a zero, marks a field not yet seen, so a second WIDTH is caught even
        // after "WIDTH 0".
        std::optional<std::uint64_t>& value = values[static_cast<std::size_t>(known - std::begin(numbered_fields))];
        if (value)
            return netpbm_refused(std::string("the PAM header gives its ").append(name).append(" twice"));
        std::uint64_t number = 0;
        const std::size_t number_end = netpbm_number(*line, value_at, number);
        // Only blanks may follow the number: a '#' starts a comment only at the head of a line, so
        // "WIDTH 64 # wide" is refused.
        if (number_end == value_at || skip_blanks(*line, number_end) != line->size())
            return netpbm_refused(std::string("the PAM header's ").append(name).append(" is not a decimal number"));
        value = number;
    }
    // Every value is dereferenced below, so each must be known to be there first.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i])
            return netpbm_refused("the PAM header has no " + std::string(numbered_fields[i]) + " line");
    // Comes before the values are narrowed to the picture's types at the end.
    if (failure f = netpbm_size_and_maxval(*values[width_field], *values[height_field], *values[maxval_field], "PAM"))
        return f;
    result<pixel_format> pixels = pixels_of(type, *values[depth_field]);
    if (!pixels)
        return pixels.error();
    // The table's formats are of one-byte samples; a MAXVAL of 255 keeps that, 256 makes it two.
    pixels->sample_bytes = *values[maxval_field] > 255 ? 2 : 1;
    return netpbm_picture{static_cast<std::int64_t>(*values[width_field]), static_cast<std::int64_t>(*values[height_field]),
                          static_cast<unsigned>(*values[maxval_field]), *pixels, at};
}

}  // namespace rgbconv
