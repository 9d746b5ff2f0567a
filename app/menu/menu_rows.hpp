#pragma once
// The menu's eight conversions. Rows 1 to 4 read a .rgb file and write another
// layout; rows 5 to 8 read another layout and write a .rgb file.

#include "formats/layouts.hpp"

namespace rgbconv {

struct conversion_row {
    int number;
    const char* name_prompt;
    const char* size_prompt;
    const char* allocation_message;
    layout input;
    const char* read_failure_message;
    layout output;
    const char* write_failure_message;
};

// The row with this menu number, or null when the menu has none.
const conversion_row* find_conversion_row(int number);

}  // namespace rgbconv
