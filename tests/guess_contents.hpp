#pragma once
// The pictures the guess tests look at, photographs and those that are not: tiles and
// ordered dithers, whose rows repeat a pattern that other widths fit too, strokes on
// white, flat colours with an edge, dark noise; and a reader of files in memory.

#include <functional>
#include <vector>

#include "formats/guess/byte_reader.hpp"
#include "formats/layouts.hpp"
#include "test_support.hpp"

namespace rgbconv::test {

inline constexpr layout raw_layouts[] = {layout::rgb, layout::cpi, layout::cli};

// Reads `files` as the guess reads a raw input's: past their end, zeros.
byte_reader reader_of(const std::vector<bytes>& files);

struct content {
    const char* title;
    std::function<bytes(int, int)> picture;  // planar, of a width and height
    int width;
    int height;
};

extern const std::vector<content> contents;

}  // namespace rgbconv::test
