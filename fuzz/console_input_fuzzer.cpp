// Word reading and number parsing on arbitrary bytes, checked against a plain
// reference: strtoll on words that are all digits after an optional sign.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "menu/console_input.hpp"
#include "numbers.hpp"

namespace {

bool reference_parse(const std::string& word, long long& value)
{
    std::size_t first_digit = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
    if (first_digit == word.size())
        return false;
    for (std::size_t i = first_digit; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    errno = 0;
    value = std::strtoll(word.c_str(), nullptr, 10);
    return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string word;
    std::size_t words = 0;
    while (rgbconv::read_word(in, word)) {
        if (++words > size || word.size() > rgbconv::max_word_chars + 1)
            std::abort();  // no progress, or a word kept whole past the cap
        for (const char ch : word)
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r')
                std::abort();
        std::int32_t value = 0;
        long long expected = 0;
        const bool parsed = rgbconv::parse_int32(word, value);
        if (word.size() <= rgbconv::max_word_chars && parsed != reference_parse(word, expected))
            std::abort();
        if (parsed && value != expected)
            std::abort();
        if (words % 2 == 0)
            rgbconv::drop_line(in);
    }
    return 0;
}
