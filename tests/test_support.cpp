/*
 * Files, made-up pictures and a directory of its own for each test that uses the fixture. Pictures
 * are planar: sample k of the pixel at row r, column c lies at k * w * h + r * w + c, and depends
 * on the arguments alone. The fixture makes its directory the current one, so relative names given
 * to the file helpers land there until TearDown goes back. The current directory belongs to the
 * whole process, so two such tests cannot run in threads of one process.
 */
#include "test_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace rgbconv::test {

// A file that cannot be opened gives nullopt, an empty one an empty value.
std::optional<bytes> read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const bytes& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_TRUE(file.good()) << path;
}

std::set<std::string> directory_listing()
{
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

bytes counting(std::size_t count, unsigned first)
{
    bytes result(count);
    // Values wrap after 255: from first = 1, byte 255 is 0.
    for (std::size_t i = 0; i < count; ++i)
        result[i] = static_cast<unsigned char>(first + i);
    return result;
}

bytes test_picture(int width, int height)
{
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    bytes image(3 * w * h);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t r = 0; r < h; ++r)
            for (std::size_t c = 0; c < w; ++c)
                image[k * w * h + r * w + c] = static_cast<unsigned char>(1 + 7 * c + 31 * r + 85 * k);
    return image;
}

bytes smooth_picture(int width, int height, unsigned seed)
{
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::mt19937 random(seed);
    // Values on a lattice of 6 pixels, blended between the lattice points: a brightness
    // and, more faintly, a colour of each channel.
    constexpr std::size_t spacing = 6;
    // Blending reads the point after the pixel's own, even at weight zero: for w = 61, column 60
    // reads points 10 and 11, so 12 are needed.
    const std::size_t lattice_w = w / spacing + 2, lattice_h = h / spacing + 2;
    std::vector<double> lattice[4];
    // Lattices and noise draw from one generator, so another order of draws changes the picture of
    // every seed.
    for (std::vector<double>& values : lattice)
        for (std::size_t i = 0; i < lattice_w * lattice_h; ++i)
            values.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    const auto blended = [&](const std::vector<double>& values, std::size_t r, std::size_t c) {
        const double y = static_cast<double>(r) / spacing, x = static_cast<double>(c) / spacing;
        const std::size_t i = static_cast<std::size_t>(y), j = static_cast<std::size_t>(x);
        const double fy = y - static_cast<double>(i), fx = x - static_cast<double>(j);
        const auto at = [&](std::size_t a, std::size_t b) { return values[a * lattice_w + b]; };
        return (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i, j + 1)) + fy * ((1 - fx) * at(i + 1, j) + fx * at(i + 1, j + 1));
    };
    std::uniform_int_distribution<int> noise(-2, 2);
    bytes image(3 * w * h);
    for (std::size_t r = 0; r < h; ++r)
        for (std::size_t c = 0; c < w; ++c) {
            const double brightness = blended(lattice[3], r, c);
            for (std::size_t k = 0; k < 3; ++k) {
                // Lies between 28 and 242 with these weights; the clamp matters once they grow, as
                // converting a double out of range is undefined.
                const double value = 30 + 150 * brightness + 60 * blended(lattice[k], r, c) + noise(random);
                image[k * w * h + r * w + c] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
            }
        }
    return image;
}

std::filesystem::path memory_directory()
{
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::path();
}

void in_scratch_directory::SetUp()
{
    previous_ = std::filesystem::current_path();
    const std::filesystem::path base = base_.empty() ? std::filesystem::temp_directory_path() : base_;
    std::string pattern = (base / "rgbconv-test-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in pattern.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
}

void in_scratch_directory::TearDown()
{
    // Leaves the directory before removing it.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace rgbconv::test
