/*
 * Shrinks a picture to the terminal's size and draws it as text. drawn_size_of picks a size that
 * fits, take() adds the pixels of a band to the boxes they fall in, and lines() and text() turn
 * the boxes' means into characters, two drawn pixels, one above the other, to each. Just sums and
 * counts are kept, so memory grows with the drawing, not the picture. Bands may come in any order,
 * but the drawing is complete only once all are taken.
 */
#include "preview.hpp"

#include <algorithm>
#include <cstdlib>

namespace rgbconv {

namespace {

// Red, green and blue are drawn; a fourth channel, alpha, is not.
constexpr std::size_t drawn_channels = rgb24.channels();

}  // namespace

drawn_size drawn_size_of(std::uint64_t width, std::uint64_t height, std::uint64_t columns, std::uint64_t lines)
{
    if (width == 0 || height == 0)
        return {};
    // The largest scale of at most 1 at which the picture fits, as a fraction: the
    // width in cells over the picture's width, or the height over its height.
    std::uint64_t across = std::min(width, std::max<std::uint64_t>(columns, 1));
    // 640x480 in 80 columns and 24 lines gives 60 rows here; a line holds two, so the limit of 48
    // makes the size 64x48. With `lines` 0 the height has no limit.
    std::uint64_t down = height * across / width;
    if (lines != 0 && down > 2 * lines) {
        down = 2 * lines;
        across = width * down / height;
    }
    // A very flat or narrow picture can round to 0: 1000x1 in 80 columns gives 80 / 1000 = 0 rows,
    // raised to 1.
    return {std::max<std::uint64_t>(across, 1), std::max<std::uint64_t>(down, 1)};
}

preview::preview(const image_geometry& g, drawn_size drawn)
    : width_(g.width),
      height_(g.height),
      drawn_(drawn),
      sums_(static_cast<std::size_t>(drawn_channels * drawn.width * drawn.height), 0),
      counts_(static_cast<std::size_t>(drawn.width * drawn.height), 0)
{
}

void preview::take(const band& b, const planar_band& planar)
{
    if (drawn_.width == 0 || drawn_.height == 0)
        return;
    for (std::size_t i = 0; i < b.rows; ++i) {
        // Each pixel falls in one box: drawn pixel (r * H / h, c * W / w).
        const std::uint64_t drawn_row = (b.row + i) * drawn_.height / height_;
        for (std::size_t c = 0; c < b.columns; ++c) {
            // Boxes need not be equal: 10 columns drawn as 4 give boxes of 3, 2, 3 and 2 pixels,
            // hence a count for each.
            const std::uint64_t drawn_column = (b.column + c) * drawn_.width / width_;
            const auto at = static_cast<std::size_t>(drawn_row * drawn_.width + drawn_column);
            // The planes are indexed from the start of the band, while the box comes from the
            // place in the whole picture.
            const std::size_t pixel = i * b.columns + c;
            for (std::size_t k = 0; k < drawn_channels; ++k)
                sums_[drawn_channels * at + k] += planar.colour_plane(k)[pixel];
            ++counts_[at];
        }
    }
}

unsigned palette_index(unsigned red, unsigned green, unsigned blue)
{
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    const auto gap = [](unsigned v, int level) { return std::abs(static_cast<int>(v) - level); };
    const auto nearest_level = [&](unsigned v) {
        unsigned best = 0;
        for (unsigned i = 1; i < 6; ++i)
            if (gap(v, levels[i]) < gap(v, levels[best]))
                best = i;
        return best;
    };
    const auto distance = [&](int r, int g, int b) {
        return gap(red, r) * gap(red, r) + gap(green, g) * gap(green, g) + gap(blue, b) * gap(blue, b);
    };
    const unsigned r = nearest_level(red), g = nearest_level(green), b = nearest_level(blue);
    const unsigned cube = 16 + 36 * r + 6 * g + b;
    // The greys 232 to 255 are 8, 18, ..., 238.
    const auto mean = static_cast<unsigned>((red + green + blue) / drawn_channels);
    // A mean below 8 would wrap round in unsigned arithmetic, and one near 255 would pass the last
    // grey. The 5 rounds to the nearest step: 100 gives 97 / 10 = 9, the grey 98.
    const unsigned grey_step = mean < 8 ? 0 : std::min(23u, (mean - 8 + 5) / 10);
    const int grey = static_cast<int>(8 + 10 * grey_step);
    // For 100, 100, 100 the grey 98 is nearer than the cube's 95, so the index is 241; a tie goes
    // to the cube.
    return distance(grey, grey, grey) < distance(levels[r], levels[g], levels[b]) ? 232 + grey_step : cube;
}

char shade_of(unsigned red, unsigned green, unsigned blue)
{
    static constexpr char ramp[] = " .:-=+*#%@";
    constexpr unsigned steps = sizeof ramp - 1;
    // The weights add up to 1000 and the 500 rounds, so white gives 255 and the last character of
    // the ramp, 255 * 10 / 256 = 9.
    const unsigned luminance = (299 * red + 587 * green + 114 * blue + 500) / 1000;
    return ramp[luminance * steps / 256];
}

preview::colour preview::mean_at(std::uint64_t pixel) const
{
    const auto at = static_cast<std::size_t>(pixel);
    // A box without pixels would divide by 0; counted as 1, its mean is 0. Adding n / 2 below
    // rounds: a sum of 5 over 2 pixels gives 3.
    const std::uint64_t n = std::max<std::uint64_t>(counts_[at], 1);
    const auto mean = [&](std::size_t k) { return static_cast<unsigned>((sums_[drawn_channels * at + k] + n / 2) / n); };
    return {mean(0), mean(1), mean(2)};
}

// The cell whose upper pixel is `upper`; the last line of an odd height has no lower pixel.
std::string preview::cell_text(std::uint64_t upper, drawing how) const
{
    const colour top = mean_at(upper);
    const bool has_lower = upper / drawn_.width + 1 < drawn_.height;
    if (how == drawing::shades) {
        if (!has_lower)
            return std::string(1, shade_of(top.red, top.green, top.blue));
        const colour bottom = mean_at(upper + drawn_.width);
        const auto mean = [](unsigned a, unsigned b) { return (a + b + 1) / 2; };
        return std::string(1, shade_of(mean(top.red, bottom.red), mean(top.green, bottom.green), mean(top.blue, bottom.blue)));
    }
    const auto escape = [&](const colour& c, bool background) {
        const std::string layer = background ? "48" : "38";
        if (how == drawing::true_colour)
            return "\033[" + layer + ";2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" +
                   std::to_string(c.blue) + "m";
        return "\033[" + layer + ";5;" + std::to_string(palette_index(c.red, c.green, c.blue)) + "m";
    };
    // The character is the upper half block: the foreground colours the upper pixel, and the
    // background shows below it as the lower one.
    std::string text = escape(top, false);
    // Without a lower pixel, the background is the terminal's.
    if (has_lower)
        text += escape(mean_at(upper + drawn_.width), true);
    return text + "\u2580";
}

std::vector<std::string> preview::lines(drawing how) const
{
    std::vector<std::string> lines;
    for (std::uint64_t upper = 0; upper < drawn_.height; upper += 2) {
        std::string& line = lines.emplace_back();
        for (std::uint64_t c = 0; c < drawn_.width; ++c)
            line += cell_text(upper * drawn_.width + c, how);
        // Without the reset the colours would run on into the next line, and a last line without
        // lower pixels would not have the terminal's background.
        if (how != drawing::shades)
            line += "\033[0m";
    }
    return lines;
}

std::string preview::text(drawing how) const
{
    std::string text;
    for (const std::string& line : lines(how))
        text += line + "\n";
    return text;
}

}  // namespace rgbconv
