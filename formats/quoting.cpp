#include "formats/quoting.hpp"

#include <cstddef>

#include "formats/files/streams.hpp"

namespace rgbconv {

namespace {

bool plain_ascii(unsigned char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::string_view("%+,-./:=@_").find(static_cast<char>(ch)) != std::string_view::npos;
}

// The length of the printable UTF-8 character at text[at] that is not ASCII, or 0 when
// the bytes there are not one (a stray byte, a cut sequence, a C1 control).
std::size_t utf8_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                 ? 4
                                                                                              : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    if (lead == 0xC2 && byte(at + 1) < 0xA0)  // U+0080 to U+009F: controls
        return 0;
    if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xF0 && byte(at + 1) < 0x90) ||
        (lead == 0xF4 && byte(at + 1) >= 0x90) || (lead == 0xED && byte(at + 1) >= 0xA0))
        return 0;  // too long a form, past U+10FFFF, or a surrogate
    return length;
}

std::string escaped(unsigned char ch)
{
    switch (ch) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
    }
    return {'\\', static_cast<char>('0' + (ch >> 6)), static_cast<char>('0' + ((ch >> 3) & 7)),
            static_cast<char>('0' + (ch & 7))};
}

std::string shown(std::string_view text, bool always_quoted)
{
    bool plain = !text.empty();
    for (std::size_t i = 0; plain && i < text.size();) {
        const std::size_t length = plain_ascii(static_cast<unsigned char>(text[i])) ? 1 : utf8_length(text, i);
        plain = length > 0;
        i += length;
    }
    if (plain && !always_quoted)
        return std::string(text);

    // Printable runs between single quotes; a quote, and every byte that is not
    // printable, outside them.
    std::string out;
    bool open = false;
    const auto set_open = [&](bool want) {
        if (open != want)
            out += '\'';
        open = want;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto ch = static_cast<unsigned char>(text[i]);
        const std::size_t length = ch >= 0x20 && ch < 0x7F ? 1 : ch >= 0x80 ? utf8_length(text, i) : 0;
        if (ch == '\'') {
            set_open(false);
            out += "\\'";
            i += 1;
        } else if (length > 0) {
            set_open(true);
            out.append(text.substr(i, length));
            i += length;
        } else {
            set_open(false);
            out += "$'" + escaped(ch) + "'";
            i += 1;
        }
    }
    if (out.empty())
        return "''";
    set_open(false);
    return out;
}

}  // namespace

std::string shown_name(std::string_view name)
{
    if (name == standard_input_name || name == standard_output_name)  // no file's name: words
        return std::string(name.substr(1));
    return shown(name, false);
}

std::string always_quoted(std::string_view word)
{
    return shown(word, true);
}

}  // namespace rgbconv
