#pragma once
// The dialogue's texts, written out here byte for byte as users see them, so that the
// tests do not take them from the code they check.

#include <string>

namespace rgbconv::test {

inline const std::string menu =
    "\n*** Image Format Transform Menu *** \n"
    " 1: rgb  ->  r & g & b\n"
    " 2: rgb  ->  rgb(pixel interleave)\n"
    " 3: rgb  ->  rgb(line interleave)\n"
    " 4: rgb  ->  bmp\n"
    " 5: r & g & b             -> rgb\n"
    " 6: rgb(pixel interleave) -> rgb\n"
    " 7: rgb(line interleave)  -> rgb\n"
    " 8: bmp\t                  -> rgb\n"
    " 0: Exit.  \n"
    " Process number ?  ";
inline const std::string bye = "...Bye-bye........\n";
inline const std::string not_defined = "--Not defined number\n";
inline const std::string size_error = "--image size error !\n";
inline const std::string name_too_long = "--file name too long !\n";
inline const std::string access_error = "--file access error !\n";
inline const std::string access_or_memory_error = "--file access or memory allocation error !\n";
inline const std::string bmp_write_error = "--file access error or memory allocation error !\n";
inline const std::string memory_error = "--memory allocation error !\n";
inline const std::string row2_memory_error = "--memory allocation errror !\n";

struct row_texts {
    std::string name_prompt;
    std::string size_prompt;
    std::string allocation_message;
    std::string read_failure;
    std::string write_failure;
};

// Indexed by menu number; entry 0 is unused.
inline const row_texts rows[9] = {
    {},
    {"\tFile name (.rgb) *** ", "\tImage size x, y ***  ", memory_error, access_error, access_error},
    {"\tFile name (.rgb) *** ", "\tImage size x, y  *** ", row2_memory_error, access_error, access_or_memory_error},
    {"\tFile name (.rgb) *** ", "\tImage size x, y  *** ", memory_error, access_error, access_or_memory_error},
    {"\tFile name (.rgb) *** ", "\tImage size x, y  *** ", memory_error, access_error, bmp_write_error},
    {"\tFile name(.r, .g, b) *** ", "\tImage size x, y *** ", memory_error, access_error, access_error},
    {"\tFile name (.cpi) *** ", "\tImage size x, y\t *** ", memory_error, access_or_memory_error, access_error},
    {"\tFile name (.cli) *** ", "\tImage size x, y\t *** ", memory_error, access_or_memory_error, access_error},
    {"\tFile name (.bmp) *** ", "\tImage size x, y\t *** ", memory_error, access_or_memory_error, access_error},
};

// The menu, then row's two prompts: what a conversion prints up to its message.
inline std::string asked(int row)
{
    return menu + rows[row].name_prompt + rows[row].size_prompt;
}

}  // namespace rgbconv::test
