// The readings that doubt a clear lead, on rows written here by their definition: two
// pictures whose second is the first scrolled far.

#include <string>
#include <vector>

#include "formats/guess/frame_seams.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

byte_reader reader_of(const bytes& file)
{
    return [&file](std::size_t, std::uint64_t offset, unsigned char* to, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = offset + i < file.size() ? file[offset + i] : 0;
        return failure{};
    };
}

// Lines of text, as the guess sees them: bands of a smooth picture between white gaps,
// each band and gap 6 rows, at places no period repeats, white at the top and bottom, so
// that where two such pictures meet both rows are white and the seam shows nothing; as
// rgb24.
bytes lines_of_text(int width, int height)
{
    const bytes planar = smooth_picture(width, height);
    const auto pixels = static_cast<std::size_t>(width * height);
    const auto white = [&](int r) { return r < 6 || r >= height - 6 || (static_cast<unsigned>(r / 6) * 2654435761u) % 7 < 3; };
    bytes file;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                file.push_back(white(r) ? 255 : planar[k * pixels + static_cast<std::size_t>(r * width + c)]);
    return file;
}

// Two pictures, the second the first scrolled by `scroll` rows, the rows scrolled out at
// the top coming back at the bottom: a tall picture that may be two. A smooth picture as
// tall is one.
TEST(look_for_frames, sees_two_pictures_the_second_scrolled_far)
{
    const int width = 320, height = 234, row = 3 * width;
    const bytes picture = lines_of_text(width, height);
    for (const int scroll : {1, 96, 150, 200}) {
        SCOPED_TRACE("scrolled by " + std::to_string(scroll));
        bytes file = picture;
        for (int r = 0; r < height; ++r) {
            const auto from = picture.begin() + (r + scroll) % height * row;
            file.insert(file.end(), from, from + row);
        }
        const frames_seen seen = look_for_frames({.width = width, .height = 2 * height, .kind = layout::cpi}, reader_of(file));
        EXPECT_FALSE(seen.failed);
        EXPECT_EQ(seen.frames, 2u);
    }
    const bytes planar = smooth_picture(width, 2 * height);
    bytes one;
    for (std::size_t i = 0; i < planar.size() / 3; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            one.push_back(planar[k * planar.size() / 3 + i]);
    EXPECT_EQ(look_for_frames({.width = width, .height = 2 * height, .kind = layout::cpi}, reader_of(one)).frames, 1u);
}

}  // namespace
}  // namespace rgbconv::test
