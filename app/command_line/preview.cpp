#include "preview.hpp"

#include <algorithm>
#include <cstdlib>

namespace rgbconv {

namespace {

// Red, green and blue are drawn; a fourth channel, alpha, is not.
constexpr std::size_t drawn_channels = rgb24.channels;

}  // namespace

drawn_size drawn_size_of(std::uint64_t width, std::uint64_t height, std::uint64_t columns, std::uint64_t lines)
{
    if (width == 0 || height == 0)
        return {};
    // The largest scale of at most 1 at which the picture fits, as a fraction: the
    // width in cells over the picture's width, or the height over its height.
    std::uint64_t across = std::min(width, std::max<std::uint64_t>(columns, 1));
    std::uint64_t down = height * across / width;
    if (lines != 0 && down > 2 * lines) {
        down = 2 * lines;
        across = width * down / height;
    }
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
            const std::uint64_t drawn_column = (b.column + c) * drawn_.width / width_;
            const auto at = static_cast<std::size_t>(drawn_row * drawn_.width + drawn_column);
            const std::size_t pixel = i * b.columns + c;
            for (std::size_t k = 0; k < drawn_channels; ++k)
                sums_[drawn_channels * at + k] += planar.plane[k][pixel];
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
    const unsigned grey_step = mean < 8 ? 0 : std::min(23u, (mean - 8 + 5) / 10);
    const int grey = static_cast<int>(8 + 10 * grey_step);
    return distance(grey, grey, grey) < distance(levels[r], levels[g], levels[b]) ? 232 + grey_step : cube;
}

std::string preview::text(bool true_colour) const
{
    const auto colour = [&](std::uint64_t row, bool background) {
        const auto at = static_cast<std::size_t>(row);
        const std::uint64_t n = std::max<std::uint64_t>(counts_[at], 1);
        unsigned rgb[drawn_channels];
        for (std::size_t k = 0; k < drawn_channels; ++k)
            rgb[k] = static_cast<unsigned>((sums_[drawn_channels * at + k] + n / 2) / n);
        const std::string layer = background ? "48" : "38";
        if (true_colour)
            return "\033[" + layer + ";2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
                   std::to_string(rgb[2]) + "m";
        return "\033[" + layer + ";5;" + std::to_string(palette_index(rgb[0], rgb[1], rgb[2])) + "m";
    };
    std::string text;
    for (std::uint64_t upper = 0; upper < drawn_.height; upper += 2) {
        for (std::uint64_t c = 0; c < drawn_.width; ++c) {
            text += colour(upper * drawn_.width + c, false);
            // The last line of an odd height has no lower pixel: its background is the terminal's.
            if (upper + 1 < drawn_.height)
                text += colour((upper + 1) * drawn_.width + c, true);
            text += "\u2580";
        }
        text += "\033[0m\n";
    }
    return text;
}

}  // namespace rgbconv
