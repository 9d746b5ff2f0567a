// rgbconv: converts 8-bit RGB images between the planar .rgb file, the plane files
// .r .g .b, the pixel- and line-interleaved .cpi and .cli files and 24-bit .bmp files:
// through a numbered menu on the console, or from the command line.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.hpp"
#include "menu/menu.hpp"
#if RGBCONV_LINE_EDITING
#include "menu/line_editor.hpp"
#endif

int main(int argc, char** argv)
{
    // A file-size limit is then a write failure that is reported, not the end of the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1)
        return rgbconv::run_command_line(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);

#if RGBCONV_LINE_EDITING
    if (rgbconv::at_a_terminal())
        if (const int status = rgbconv::run_menu_with_line_editor(std::cerr); status >= 0)
            return status;
#endif
    return rgbconv::run_menu(std::cin, std::cout, std::cerr);
}
