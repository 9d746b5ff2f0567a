// rgbconv: converts 8-bit RGB images between the planar .rgb file, the plane files
// .r .g .b, the pixel- and line-interleaved .cpi and .cli files and 24-bit .bmp files,
// through a numbered menu on the console.

#include <iostream>

#include "dialogue.hpp"

int main()
{
    return rgbconv::run_dialogue(std::cin, std::cout);
}
