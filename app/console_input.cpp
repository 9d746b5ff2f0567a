/*
 * Reads words separated by white space from a stream and parses them as 32-bit numbers. The words
 * are taken straight from the stream buffer, across line ends, and a caller that refuses one can
 * drop the rest of its line.
 */
#include "console_input.hpp"

#include <cctype>
#include <limits>

namespace rgbconv {

namespace {

bool is_space(int ch)
{
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

}  // namespace

bool read_word(std::istream& in, std::string& word)
{
    word.clear();
    std::streambuf* source = in.rdbuf();
    using traits = std::istream::traits_type;
    int ch = source->sgetc();
    while (ch != traits::eof() && is_space(ch))
        ch = source->snextc();
    // The character that ends the word is left unread, so a newline there is still found by
    // drop_line, which then stops at this line and does not eat the next.
    while (ch != traits::eof() && !is_space(ch)) {
        // An overlong word keeps one character more than the maximum, which shows that it was too
        // long, and is still consumed to its end.
        if (word.size() <= max_word_chars)
            word.push_back(static_cast<char>(ch));
        ch = source->snextc();
    }
    if (ch == traits::eof())
        in.setstate(std::ios::eofbit);
    return !word.empty();
}

void drop_line(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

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
        // Checked after each digit, so the 64-bit sum cannot overflow however long the word is.
        if (accumulated < lowest)
            return false;
    }
    // 2147483648 passes the check above as -2147483648, and is refused here unless it had a minus
    // sign.
    if (!negative && -accumulated > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(negative ? accumulated : -accumulated);
    return true;
}

}  // namespace rgbconv
