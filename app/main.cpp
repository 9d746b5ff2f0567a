// rgbconv: converts 8-bit RGB images between the planar .rgb file, the plane files
// .r .g .b, the pixel- and line-interleaved .cpi and .cli files and 24-bit .bmp files,
// through a numbered menu on the console.

#include <csignal>
#include <iostream>

#include "dialogue.hpp"

int main()
{
    // A file-size limit is then a write failure that the dialogue reports, not the end
    // of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const int status = rgbconv::run_dialogue(std::cin, std::cout, std::cerr);
    if (!std::cout) {
        std::cerr << "rgbconv: standard output: the dialogue could not be written\n";
        return 1;
    }
    return status;
}
