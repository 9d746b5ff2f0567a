// How names and words appear in messages: plain ones as they are, the rest quoted so
// that a shell reads them back, with no control byte left in the text.

#include <gtest/gtest.h>

#include <string>

#include "formats/quoting.hpp"

namespace rgbconv::test {
namespace {

TEST(quoting, shows_each_name_on_one_line_without_control_bytes)
{
    const struct {
        std::string name;
        std::string shown;   // by shown_name
        std::string quoted;  // by quoted
    } cases[] = {
        {"photo.rgb", "photo.rgb", "'photo.rgb'"},
        {"../sub/x_1-2+3,4:5@6%7=8.cpi", "../sub/x_1-2+3,4:5@6%7=8.cpi", "'../sub/x_1-2+3,4:5@6%7=8.cpi'"},
        {"my photo.rgb", "'my photo.rgb'", "'my photo.rgb'"},
        {"it's.rgb", "'it'\\''s.rgb'", "'it'\\''s.rgb'"},
        {"'", "\\'", "\\'"},
        {"", "''", "''"},
        {"a\x1b[2Jb", "'a'$'\\033''[2Jb'", "'a'$'\\033''[2Jb'"},
        {"two\nlines", "'two'$'\\n''lines'", "'two'$'\\n''lines'"},
        {"\t", "$'\\t'", "$'\\t'"},
        {std::string("a\0b", 3), "'a'$'\\000''b'", "'a'$'\\000''b'"},
        {"\x7f", "$'\\177'", "$'\\177'"},
        {"f\xc3\xa9te.rgb", "f\xc3\xa9te.rgb", "'f\xc3\xa9te.rgb'"},          // UTF-8 is printable
        {"\xc2\x9b" "31m", "$'\\302'$'\\233''31m'", "$'\\302'$'\\233''31m'"},  // a C1 control is not
        {"bad\xff.rgb", "'bad'$'\\377''.rgb'", "'bad'$'\\377''.rgb'"},
        {"cut\xe2\x82", "'cut'$'\\342'$'\\202'", "'cut'$'\\342'$'\\202'"},
        {"$HOME;rm", "'$HOME;rm'", "'$HOME;rm'"},
        // A leading NUL marks only the names of the standard streams: any other is a name.
        {std::string("\0\x1b[2J.rgb", 9), "$'\\000'$'\\033''[2J.rgb'", "$'\\000'$'\\033''[2J.rgb'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(shown_name(c.name), c.shown);
        EXPECT_EQ(always_quoted(c.name), c.quoted);
        for (const char ch : shown_name(c.name))
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f);
    }
    EXPECT_EQ(shown_name(std::string("\0standard input", 15)), "standard input");
    EXPECT_EQ(shown_name(std::string("\0standard output", 16)), "standard output");
}

}  // namespace
}  // namespace rgbconv::test
