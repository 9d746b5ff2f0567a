#include "numbers.hpp"

#include <limits>

#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool parse_int32(std::string_view word, std::int32_t& value)
{
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    if (word.empty())
        return false;
    // Accumulated as a negative number, whose range reaches one further than the positive.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t accumulated = 0;
    for (const char ch : word) {
        if (ch < '0' || ch > '9')
            return false;
        accumulated = accumulated * 10 - (ch - '0');
        if (accumulated < lowest)
            return false;
    }
    if (!negative && -accumulated > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(negative ? accumulated : -accumulated);
    return true;
}

typed_size parse_size(const std::string& text)
{
    typed_size size;
    const std::size_t x = text.find('x');
    const std::string_view all(text);
    if (x == std::string::npos || !all_digits(all.substr(0, x)) || !all_digits(all.substr(x + 1)))
        size.reason = always_quoted(text) + " is not a size: give it as WIDTHxHEIGHT, such as 640x480";
    else if (!parse_int32(all.substr(0, x), size.width) || !parse_int32(all.substr(x + 1), size.height))
        size.reason = always_quoted(text) + " is too large: a width or height is at most 2147483647";
    else
        size.ok = true;
    return size;
}

}  // namespace rgbconv
