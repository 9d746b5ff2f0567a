#include "test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace rgbconv::test {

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

void in_scratch_directory::SetUp()
{
    previous_ = std::filesystem::current_path();
    const std::filesystem::path base = base_.empty() ? std::filesystem::temp_directory_path() : base_;
    std::string pattern = (base / "rgbconv-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
}

void in_scratch_directory::TearDown()
{
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace rgbconv::test
