// rgbconv: converts 8-bit RGB images between the planar .rgb file, the plane files
// .r .g .b, the pixel- and line-interleaved .cpi and .cli files and 24-bit .bmp files,
// through a numbered menu on the console; the command line converts binary PPM files
// too, guesses a raw file's size (--guess), draws a picture at the terminal (--show)
// and converts many files at once (-t).

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.hpp"
#include "formats/files/folder_locks.hpp"
#include "formats/quoting.hpp"
#include "numbers.hpp"
#include "menu/menu.hpp"
#if RGBCONV_LINE_EDITING
#include "menu/line_editor.hpp"
#endif

namespace {

// Where --show draws: as wide as COLUMNS says, else as the terminal is, else 80 cells;
// as many lines as LINES says, else as the terminal has, else any number;
// in shades of characters where colour is not wanted.
rgbconv::screen this_screen()
{
    rgbconv::screen at;
    winsize size{};
    const bool terminal = ::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
    if (terminal && size.ws_col > 0)
        at.columns = size.ws_col;
    if (terminal)
        at.lines = size.ws_row;
    std::int32_t columns = 0, lines = 0;
    if (const char* text = std::getenv("COLUMNS"); text != nullptr && rgbconv::parse_int32(text, columns) && columns > 0)
        at.columns = static_cast<std::uint64_t>(columns);
    if (const char* text = std::getenv("LINES"); text != nullptr && rgbconv::parse_int32(text, lines) && lines > 0)
        at.lines = static_cast<std::uint64_t>(lines);
    const char* colour = std::getenv("COLORTERM");
    at.true_colour = colour != nullptr && (std::string_view(colour) == "truecolor" || std::string_view(colour) == "24bit");
    // As terminal tools do: NO_COLOR when present and not empty, and a dumb terminal.
    const char* no_colour = std::getenv("NO_COLOR");
    const char* terminal_type = std::getenv("TERM");
    at.shades = (no_colour != nullptr && *no_colour != '\0') ||
                (terminal_type != nullptr && std::string_view(terminal_type) == "dumb");
    return at;
}

// A conversion that waits for another program to let go of a folder's lock says so.
void tell_of_lock_wait(const std::string& folder, pid_t holder)
{
    std::cout.flush();
    std::cerr << "rgbconv: " << rgbconv::shown_name(folder) << ": waiting for another program's lock on the folder"
              << (holder > 0 ? " (pid " + std::to_string(holder) + ")" : "") << "\n";
    std::cerr.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit is then a write failure that is reported, not the end of the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);
    rgbconv::on_lock_wait(tell_of_lock_wait);
    // A pipe whose reader has gone is a write failure too, with its reason, exit status 1
    // and every output left as it was.
    if (argc > 1) {
        std::signal(SIGPIPE, SIG_IGN);
        return rgbconv::run_command_line(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, {},
                                         this_screen());
    }

#if RGBCONV_LINE_EDITING
    if (rgbconv::at_a_terminal())
        if (const int status = rgbconv::run_menu_with_line_editor(std::cerr); status >= 0)
            return status;
#endif
    return rgbconv::run_menu(std::cin, std::cout, std::cerr);
}
