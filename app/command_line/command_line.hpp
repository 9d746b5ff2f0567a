#pragma once
// The command line: `rgbconv [-s WIDTHxHEIGHT|auto] INPUT OUTPUT` converts one image,
// the layouts named by the files' extensions or a prefix (bmp:photo.dat, ppm:-);
// `--guess FILE` lists the sizes and layouts that fit a raw file, `--show FILE` draws a
// picture at the terminal, `-t LAYOUT [-o DIR] [-j N] FILE...` converts many files;
// `--help` and `--version` describe the program.

#include <ostream>
#include <string>
#include <vector>

#include "image_size.hpp"
#include "reporter.hpp"
#include "show_command.hpp"

namespace rgbconv {

// Exit statuses of the command line.
inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // the conversion failed, or standard output did
inline constexpr int exit_usage = 2;    // the command line is wrong; nothing was tried

// What the command line was asked for, on standard output: success, unless standard
// output could not be written.
inline int printed(const reporter& io, std::string_view text)
{
    io.say(text);
    return io.output_written() ? exit_success : exit_failure;
}

// The reason of a failure, and the status it ends with.
inline int failed(const reporter& io, const std::string& reason)
{
    io.explain(reason);
    return exit_failure;
}

// Runs the command line of these arguments (the program's name left out): the help or
// the version on `out`; a conversion prints nothing there, and every reason and warning
// goes to `err` as "rgbconv: NAME: reason". Returns the exit status.
// `at` is where --show draws.
int run_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const conversion_limits& limits = {}, const screen& at = {});

}  // namespace rgbconv
