/*
 * Feeds typed text to the console input functions through string streams. read_word takes the next
 * word off a stream and drop_line discards what is left of a line, so that reading can go on at
 * the next one. parse_int32 judges a word on its own: its result says whether the word is a
 * number, and the number comes back through its second argument.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "menu/console_input.hpp"
#include "numbers.hpp"

namespace rgbconv {
namespace {

TEST(parse_int32, takes_whole_decimal_integers_that_fit_and_leaves_the_value_otherwise)
{
    const struct {
        const char* word;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"0", 0}, {"-0", 0}, {"+3", 3}, {"03", 3}, {"8", 8}, {"-1", -1}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"000000000000000042", 42},
        {"", {}}, {"+", {}}, {"-", {}}, {"12abc", {}}, {"4,", {}}, {"1e3", {}}, {"0x10", {}}, {"99999999999", {}},
        {"2147483648", {}}, {"-2147483649", {}}, {"+-3", {}}, {"--3", {}}, {" 3", {}}, {"3 ", {}},
        {"\xd9\xa3", {}},  // an Arabic-Indic digit
        {"1.0", {}},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a refused word that still wrote to the value shows in the second
        // check.
        std::int32_t value = 99;
        EXPECT_EQ(parse_int32(c.word, value), c.value.has_value()) << c.word;
        EXPECT_EQ(value, c.value.value_or(99)) << c.word;
    }
}

TEST(read_word, takes_words_across_any_white_space)
{
    std::istringstream in("  4\tlena\r\n\v 4\f\n3");
    std::string word;
    for (const char* expected : {"4", "lena", "4", "3"}) {
        ASSERT_TRUE(read_word(in, word));
        EXPECT_EQ(word, expected);
    }
    EXPECT_FALSE(read_word(in, word));
    EXPECT_FALSE(read_word(in, word));
}

TEST(read_word, leaves_the_rest_of_the_line_for_drop_line)
{
    // The rest of the line after the word is dropped, and the next line kept, whether
    // anything follows the word on its line or not.
    for (const char* text : {"bad rest of line\nnext", "bad\nnext"}) {
        std::istringstream in(text);
        std::string word;
        ASSERT_TRUE(read_word(in, word));
        drop_line(in);
        ASSERT_TRUE(read_word(in, word)) << text;
        EXPECT_EQ(word, "next") << text;
    }
}

TEST(read_word, keeps_only_enough_of_an_endless_word_to_refuse_it)
{
    std::istringstream in(std::string(100000, 'x') + " next");
    std::string word;
    ASSERT_TRUE(read_word(in, word));
    // One character over the limit is enough to tell the word is too long. The other letters are
    // consumed as well, since the next read gives the word after the blank.
    EXPECT_EQ(word.size(), max_word_chars + 1);
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word, "next");
}

}  // namespace
}  // namespace rgbconv
