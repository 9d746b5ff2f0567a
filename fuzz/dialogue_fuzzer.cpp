// The whole menu dialogue on arbitrary input, in a scratch directory that holds a small
// image in every layout, with working images limited to 3 x 64 x 64 bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "menu/menu.hpp"
#include "scratch_directory.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rgbconv::fuzz::enter_scratch_directory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rgbconv::fuzz::refresh_scratch_directory();

    // Names stay inside the scratch directory: no path separators reach the dialogue.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& ch : input)
        if (ch == '/')
            ch = '_';

    std::istringstream in(input);
    std::ostringstream out, err;
    rgbconv::conversion_limits limits;
    limits.max_image_bytes = 3 * 64 * 64;
    const int status = rgbconv::run_menu(in, out, err, limits);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
