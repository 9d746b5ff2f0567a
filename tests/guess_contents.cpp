// The pictures the guess tests look at (guess_contents.hpp), each written from its
// definition.

#include "guess_contents.hpp"

#include <algorithm>
#include <random>

namespace rgbconv::test {

namespace {

// A planar picture whose sample of channel k at (r, c) is value(r, c, k).
bytes planar_of(int width, int height, const std::function<int(int, int, int)>& value)
{
    bytes planar;
    planar.reserve(static_cast<std::size_t>(3 * width * height));
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                planar.push_back(static_cast<unsigned char>(std::clamp(value(r, c, k), 0, 255)));
    return planar;
}

// Bricks of 16 x 8 in rows that shift by half a brick, between lines of grey mortar: a
// tile 16 pixels wide and 16 tall.
bytes bricks(int width, int height)
{
    return planar_of(width, height, [](int r, int c, int k) {
        const bool mortar = r % 8 == 0 || (c + (r / 8 % 2) * 8) % 16 == 0;
        return mortar ? 200 : (k == 0 ? 170 : 60);
    });
}

// A vertical gradient of colour thresholded by the 8 x 8 Bayer matrix, two levels a channel.
bytes ordered_dither(int width, int height)
{
    return planar_of(width, height, [height](int r, int c, int k) {
        int bayer = 0;  // the Bayer index of (r % 8, c % 8), its bits interleaved
        for (int bit = 0; bit < 3; ++bit) {
            const int x = (c >> bit) & 1, y = (r >> bit) & 1;
            bayer |= ((x ^ y) << (5 - 2 * bit)) | (y << (4 - 2 * bit));
        }
        const int level = (k == 2 ? height - 1 - r : r) * 255 / (height - 1);
        return level * 64 / 256 > bayer ? 255 : 0;
    });
}

// Black strokes on white: lines of glyph-sized boxes, each a few vertical and
// horizontal strokes, as a page of text looks to the guess.
bytes strokes_on_white(int width, int height)
{
    std::mt19937 random(7);
    std::vector<int> glyphs(static_cast<std::size_t>((width / 8 + 1) * (height / 18 + 1)));
    for (int& g : glyphs)
        g = static_cast<int>(random() % 64);
    return planar_of(width, height, [&](int r, int c, int) {
        const int line = r / 18, in_line = r % 18, glyph = c / 8, in_glyph = c % 8;
        if (in_line < 4 || in_line > 14 || in_glyph > 5 || c < 40 || c > width - 40)
            return 255;
        const int g = glyphs[static_cast<std::size_t>(line * (width / 8 + 1) + glyph)];
        const bool stem = (g & 1 && in_glyph == 0) || (g & 2 && in_glyph == 5);
        const bool bar = (g & 4 && in_line == 4) || (g & 8 && in_line == 9) || (g & 16 && in_line == 14);
        return stem || bar ? 0 : 255;
    });
}

// White lines on black every 8 pixels each way, as a crosshatch: rows that are mostly
// copies of the row above, and a pattern that many widths fit.
bytes lines_on_black(int width, int height)
{
    return planar_of(width, height, [](int r, int c, int) { return r % 8 == 0 || c % 8 == 0 ? 255 : 0; });
}

// Two flat colours parted by one slanted edge.
bytes two_colours(int width, int height)
{
    return planar_of(width, height, [width, height](int r, int c, int k) {
        const bool left = c * height < width * (height - r) * 2 / 3 + width * height / 6;
        return left ? (k == 2 ? 128 : 0) : (k == 2 ? 0 : 165 + 90 * (k == 0));
    });
}

// A smooth picture darkened to a tenth, with noise of its own in each sample.
bytes dark_noise(int width, int height)
{
    const bytes smooth = smooth_picture(width, height);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 3);
    bytes planar(smooth.size());
    for (std::size_t i = 0; i < smooth.size(); ++i)
        planar[i] = static_cast<unsigned char>(std::clamp(smooth[i] / 10.0 + 8 + noise(random), 0.0, 255.0));
    return planar;
}

}  // namespace

byte_reader reader_of(const std::vector<bytes>& files)
{
    return [&files](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < files[file].size() ? files[file][offset + i] : 0;
        return failure{};
    };
}

const std::vector<content> contents = {
    {"bricks", bricks, 800, 600},
    {"bricks_of_an_odd_width", bricks, 808, 600},
    {"ordered_dither", ordered_dither, 720, 540},
    {"lines_on_black", lines_on_black, 640, 480},
    {"strokes_on_white", strokes_on_white, 800, 600},
    {"two_colours", two_colours, 640, 480},
    {"dark_noise", dark_noise, 640, 480},
    {"photograph", [](int w, int h) { return smooth_picture(w, h); }, 641, 480},
};

}  // namespace rgbconv::test
