#pragma once
// The console is read as a stream of words separated by white space, not by lines.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace rgbconv {

// Words longer than this keep only their first max_word_chars + 1 characters: enough
// to tell that they are too long for a name or a number, without holding them whole.
inline constexpr std::size_t max_word_chars = 4096;

// Skips white space and takes the next word; the white space after it stays unread.
// False at the end of input, when there is no word left.
bool read_word(std::istream& in, std::string& word);

// Discards what is left of the current input line, its line end included.
void drop_line(std::istream& in);

}  // namespace rgbconv
