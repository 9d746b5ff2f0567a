/*
 * Takes words straight from the stream's buffer, peeking before it advances, so the newline after
 * a word is still there for drop_line to stop at.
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
    while (ch != traits::eof() && !is_space(ch)) {
        if (word.size() <= max_word_chars)
            word.push_back(static_cast<char>(ch));
        ch = source->snextc();
    }
    // Reading the buffer directly sets no stream state, so the end is recorded here; a last word
    // without a newline still returns true.
    if (ch == traits::eof())
        in.setstate(std::ios::eofbit);
    return !word.empty();
}

void drop_line(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

}  // namespace rgbconv
