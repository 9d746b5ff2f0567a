/*
 * Turns a menu number into the prompts, layouts and failure messages of one conversion. run_menu
 * looks up the typed number here and passes the row to run_conversion, which asks for the name and
 * the size, converts between the two layouts under one base name and picks the message by the
 * stage that failed. The numbers must stay in step with the menu text in menu.cpp, which is
 * written out separately.
 */
#include "menu_rows.hpp"

namespace rgbconv {

namespace {

// The texts are the program's own, kept exactly, spelling included.
constexpr conversion_row conversion_rows[] = {
    {1, "\tFile name (.rgb) *** ", "\tImage size x, y ***  ", "--memory allocation error !\n",
     layout::rgb, "--file access error !\n", layout::planes, "--file access error !\n"},
    {2, "\tFile name (.rgb) *** ", "\tImage size x, y  *** ", "--memory allocation errror !\n",
     layout::rgb, "--file access error !\n", layout::cpi, "--file access or memory allocation error !\n"},
    {3, "\tFile name (.rgb) *** ", "\tImage size x, y  *** ", "--memory allocation error !\n",
     layout::rgb, "--file access error !\n", layout::cli, "--file access or memory allocation error !\n"},
    {4, "\tFile name (.rgb) *** ", "\tImage size x, y  *** ", "--memory allocation error !\n",
     layout::rgb, "--file access error !\n", layout::bmp, "--file access error or memory allocation error !\n"},
    {5, "\tFile name(.r, .g, b) *** ", "\tImage size x, y *** ", "--memory allocation error !\n",
     layout::planes, "--file access error !\n", layout::rgb, "--file access error !\n"},
    {6, "\tFile name (.cpi) *** ", "\tImage size x, y\t *** ", "--memory allocation error !\n",
     layout::cpi, "--file access or memory allocation error !\n", layout::rgb, "--file access error !\n"},
    {7, "\tFile name (.cli) *** ", "\tImage size x, y\t *** ", "--memory allocation error !\n",
     layout::cli, "--file access or memory allocation error !\n", layout::rgb, "--file access error !\n"},
    {8, "\tFile name (.bmp) *** ", "\tImage size x, y\t *** ", "--memory allocation error !\n",
     layout::bmp, "--file access or memory allocation error !\n", layout::rgb, "--file access error !\n"},
};

}  // namespace

// Choice 4 gives the rgb to bmp row; 9 or -1 gives null, which run_menu reports as not on the
// menu. The pointer stays valid, as the table lasts for the whole run.
const conversion_row* find_conversion_row(int number)
{
    // Matches the stored number, not the position, so the order of the rows does not matter.
    for (const conversion_row& row : conversion_rows)
        if (row.number == number)
            return &row;
    return nullptr;
}

}  // namespace rgbconv
