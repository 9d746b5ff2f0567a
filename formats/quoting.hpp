#pragma once
// Names and words as a message shows them, so that no byte of what a user or a folder
// gave can split the message's line or drive the terminal.

#include <string>
#include <string_view>

namespace rgbconv {

// As it is where every character is plain (letters, digits, "%+,-./:=@_" and printable
// UTF-8): photo.rgb. Otherwise in single quotes, as a POSIX shell would read it back:
// 'my photo.rgb', 'it'\''s.rgb', and each control byte or byte that is not UTF-8
// written between the quotes as $'\n', $'\t' or $'\033' and the like: 'a'$'\033''b'.
// The conversion's names of standard input and output, which begin with a NUL byte as
// no file's name can, are the words after it: standard input.
std::string shown_name(std::string_view name);

// The same, in single quotes always: 'abc', '4,'.
std::string always_quoted(std::string_view word);

}  // namespace rgbconv
