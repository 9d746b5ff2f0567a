/*
 * Turns typed words into integers with from_chars, accepting a word only if it is used up to its
 * last character. parse_size splits at the first x and hands each half to parse_int32 after
 * checking that it is all digits.
 */
#include "numbers.hpp"

#include <charconv>
#include <system_error>

#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<std::uint64_t> parse_count(std::string_view word)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (!all_digits(word) || error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

bool parse_int32(std::string_view word, std::int32_t& value)
{
    // from_chars takes a minus sign but no plus sign, and no sign after a plus.
    if (word.starts_with('+')) {
        word.remove_prefix(1);
        if (word.starts_with('-'))
            return false;
    }
    // A local takes the result so that value is left as it was when the word is refused.
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (error != std::errc() || end != word.data() + word.size())
        return false;
    value = parsed;
    return true;
}

result<typed_size, std::string> parse_size(const std::string& text)
{
    typed_size size;
    const std::size_t x = text.find_first_of("xX");
    const std::string_view all(text);
    if (x == std::string::npos || !all_digits(all.substr(0, x)) || !all_digits(all.substr(x + 1)))
        return always_quoted(text) + " is not a size: give it as WIDTHxHEIGHT, such as 640x480";
    // Both halves are digits only by now, so a failure here can only mean overflow, as in
    // "2147483648x1".
    if (!parse_int32(all.substr(0, x), size.width) || !parse_int32(all.substr(x + 1), size.height))
        return always_quoted(text) + " is too large: a width or height is at most 2147483647";
    return size;
}

}  // namespace rgbconv
