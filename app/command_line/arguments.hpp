#pragma once
// The command line's arguments read by the table of options (options.hpp).

#include <string>
#include <vector>

#include "options.hpp"

namespace rgbconv {

// The options and operands, or the reason of a usage error. Options may come before,
// between or after the operands; "--" ends them, and "-" is an operand. Each argument is
// one option, whole: a value may follow a short name ("-s640x480") or a long name and
// "=" ("--size=640x480"), but neither letters of two options ("-hs") nor a long name cut
// short ("--siz") are taken. A switch may be given twice; an option with a value may not.
struct parsed_arguments {
    request parsed;
    std::string usage_error;  // empty when the arguments are right
};

// Not thread-safe: getopt_long's place is kept in globals, started afresh at each call.
parsed_arguments parse_arguments(const std::vector<std::string>& args);

}  // namespace rgbconv
