#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "menu/console_input.hpp"
#include "numbers.hpp"

namespace rgbconv {
namespace {

TEST(parse_int32, accepts_whole_decimal_integers_that_fit)
{
    const std::pair<const char*, std::int32_t> numbers[] = {
        {"0", 0},   {"-0", 0},    {"+3", 3},  {"03", 3}, {"8", 8}, {"-1", -1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"000000000000000042", 42},
    };
    for (const auto& [word, expected] : numbers) {
        std::int32_t value = 99;
        EXPECT_TRUE(parse_int32(word, value)) << word;
        EXPECT_EQ(value, expected) << word;
    }
}

TEST(parse_int32, refuses_everything_else_and_leaves_the_value)
{
    for (const char* word : {"", "+", "-", "12abc", "4,", "1e3", "0x10", "99999999999", "2147483648",
                             "-2147483649", "+-3", "--3", " 3", "3 ", "\xd9\xa3", "1.0"}) {
        std::int32_t value = 99;
        EXPECT_FALSE(parse_int32(word, value)) << word;
        EXPECT_EQ(value, 99) << word;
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
    std::istringstream in("bad rest of line\nnext");
    std::string word;
    ASSERT_TRUE(read_word(in, word));
    drop_line(in);
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word, "next");
}

TEST(read_word, drop_line_after_the_last_word_of_a_line_keeps_the_next_line)
{
    std::istringstream in("bad\nnext");
    std::string word;
    ASSERT_TRUE(read_word(in, word));
    drop_line(in);
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word, "next");
}

TEST(read_word, keeps_only_enough_of_an_endless_word_to_refuse_it)
{
    std::istringstream in(std::string(100000, 'x') + " next");
    std::string word;
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word.size(), max_word_chars + 1);
    ASSERT_TRUE(read_word(in, word));
    EXPECT_EQ(word, "next");
}

}  // namespace
}  // namespace rgbconv
