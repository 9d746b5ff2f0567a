#pragma once
// The command line's options, one table: what each is called, the value it takes, how
// a usage error names what is missing, and what --help says of it. The parser
// (arguments.hpp), --help and the test of the manual page all read the table; a new
// option is a row of it, a member of `request`, and its use.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rgbconv {

// What the command line is asked for.
struct request {
    bool help = false;
    bool version = false;
    bool guess = false;
    bool show = false;
    std::optional<std::string> size;    // as given
    std::optional<std::string> to;      // -t: the layout of many files' outputs
    std::optional<std::string> folder;  // -o: where they go
    std::optional<std::string> jobs;    // -j: how many at a time
    std::optional<std::string> compression;  // --compression: a PNG output's level, as given
    std::optional<std::string> offset;  // --offset, --stride, --frame: where a raw input's picture lies
    std::optional<std::string> stride;
    std::optional<std::string> frame;
    std::optional<std::string> format;         // -f: a raw input's sample format, as given
    std::optional<std::string> output_format;  // -F: a raw output's
    std::vector<std::string> operands;
};

struct command_option {
    const char* long_name = nullptr;  // "size" for --size; null where there is none
    char short_name = 0;              // 's' for -s; 0 where there is none

    // An option that takes a value: its name in --help ("WIDTHxHEIGHT"), and the words of
    // the usage error where it is missing: "option '-s' needs a size, such as -s 640x480".
    const char* value = nullptr;  // null for a switch
    const char* needs = nullptr;
    const char* example = nullptr;
    // The reason when it is given twice; null for "option '-t' is given twice".
    const char* given_twice = nullptr;
    std::optional<std::string> request::*value_of = nullptr;  // where its value goes

    // A switch: what it turns on, and may be given more than once.
    bool request::*turns_on = nullptr;
    const char* operand = nullptr;  // the operand --help shows after it: "--guess FILE"

    // What --help says of it, in lines of 79 columns at most in its column; a line break
    // ends a line there, and "{layouts}" lists the layouts' names. Null for an option
    // that another one's help describes.
    const char* help = nullptr;
};

// Every option, in the order of --help.
std::span<const command_option> command_options();

}  // namespace rgbconv
