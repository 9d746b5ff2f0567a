// The command line on arbitrary arguments (the input split at NUL bytes), in a scratch
// directory that holds a small image in every layout, with images limited to 3 x 64 x 64
// bytes. Checks that standard output stays empty but for --help, --version, the lines
// of --guess and the picture of --show, that every failure gives a reason, and that the
// status is one of the three.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/command_line.hpp"
#include "formats/layouts.hpp"
#include "scratch_directory.hpp"

// Whether the text is lines of --guess ("640x480 cpi rgb24  likeliest, clearly") or of the
// picture --show draws (colour escapes and half blocks, each line reset at its end).
static bool guess_or_picture_lines(const std::string& text)
{
    const auto records = rgbconv::layout_records();
    std::istringstream lines(text);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        any = true;
        // A picture's line; pictures side by side pad a shorter one's place with spaces.
        const std::size_t drawn = line.find_first_not_of(' ');
        if (drawn != std::string::npos && line.compare(drawn, 2, "\033[") == 0 && line.ends_with("\033[0m"))
            continue;
        std::istringstream words(line);
        std::string size, layout;
        words >> size >> layout;
        const std::size_t x = size.find('x');
        if (x == std::string::npos || x == 0 || size.find_first_not_of("0123456789x") != std::string::npos ||
            !std::any_of(records.begin(), records.end(), [&](const auto& r) { return layout == r.name; }))
            return false;
    }
    return any && text.ends_with("\n");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rgbconv::fuzz::enter_scratch_directory();
    // "rgb:-" and "cpi:-" read and write the process's own standard input and output:
    // here an empty input, and an output that takes anything.
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rgbconv::fuzz::refresh_scratch_directory();

    // Files stay inside the scratch directory: no path separators reach the program.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char ch = static_cast<char>(data[i]);
        if (ch == '\0')
            args.emplace_back();
        else
            args.back().push_back(ch == '/' ? '_' : ch);
    }

    std::ostringstream out, err;
    rgbconv::conversion_limits limits;
    limits.max_image_bytes = 3 * 64 * 64;
    const int status = rgbconv::run_command_line(args, out, err, limits);
    const std::string& text = out.str();
    const bool describes = text.starts_with("Usage: rgbconv") || text.starts_with("rgbconv ") || guess_or_picture_lines(text);
    if (status < 0 || status > 2 || (status != 0 && err.str().empty()) || (!out.str().empty() && !describes))
        std::abort();
    return 0;
}
