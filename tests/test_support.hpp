#pragma once
// Fixtures and file helpers shared by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rgbconv::test {

using bytes = std::vector<unsigned char>;

// The file's bytes, or nothing when it does not exist.
std::optional<bytes> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const bytes& content);

// The names in the working directory, to see that no temporary file is left behind.
std::set<std::string> directory_listing();

// first, first + 1, ... (mod 256)
bytes counting(std::size_t count, unsigned first = 1);

// A planar image in which neighbouring samples, rows and channels all differ, so that
// a swapped channel, a flipped row or a shifted column changes the result.
bytes test_picture(int width, int height);

// A planar picture with what a photograph has for a size guess: smooth shapes of a
// few pixels and larger, colours that change together, and a little noise. The same
// for the same seed.
bytes smooth_picture(int width, int height, unsigned seed = 1);

// Each test runs in a fresh, empty working directory of its own, removed afterwards.
class in_scratch_directory : public ::testing::Test {
protected:
    // In `base`, or in the system's temporary directory.
    explicit in_scratch_directory(std::filesystem::path base = {}) : base_(std::move(base)) {}
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path base_;
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};

// /dev/shm where the machine has one, for tests that move large files; otherwise
// nothing, which in_scratch_directory takes for the system's temporary directory.
std::filesystem::path memory_directory();

// True when this build runs under AddressSanitizer, whose shadow memory does not fit
// a lowered address-space limit.
constexpr bool under_address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace rgbconv::test
