// The glance before the "far likelier" check leaves out the close look only where the
// close look would warn of nothing: over every picture the guess tests look at, in
// every raw layout, named in each layout its file is guessed with and typed in its
// size and in its swap, the warning with the glance is the warning without it. And it
// does leave it out where it is meant to, for a photograph named as it is and for noise.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/guess/input_guess.hpp"
#include "formats/guess/likelier_screen.hpp"
#include "guess_contents.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

constexpr layout file_layouts[] = {layout::rgb, layout::cpi, layout::cli, layout::planes};

// Random bytes, and a photograph with a band of them across its middle, where the
// glance looks at its planes.
bytes random_bytes(int width, int height)
{
    std::mt19937 random(11);
    bytes planar(static_cast<std::size_t>(3 * width * height));
    for (unsigned char& b : planar)
        b = static_cast<unsigned char>(random() >> 24);
    return planar;
}

bytes photograph_with_noise_across(int width, int height)
{
    bytes planar = smooth_picture(width, height, 9);
    const bytes noise = random_bytes(width, height);
    const auto plane = static_cast<std::size_t>(width * height);
    for (std::size_t k = 0; k < 3; ++k)
        for (auto r = static_cast<std::size_t>(height * 2 / 5); r < static_cast<std::size_t>(height * 3 / 5); ++r)
            for (std::size_t c = 0; c < static_cast<std::size_t>(width); ++c)
                planar[k * plane + r * static_cast<std::size_t>(width) + c] = noise[k * plane + r * static_cast<std::size_t>(width) + c];
    return planar;
}

// Beside the guess's pictures: noise, and photographs whose width is a multiple of their
// height, or the reverse, whose size typed in its swap shows their rows side by side.
const std::vector<content> more_pictures = {
    {"random_bytes", random_bytes, 640, 480},
    {"photograph_with_noise_across", photograph_with_noise_across, 640, 480},
    {"wide_photograph", [](int w, int h) { return smooth_picture(w, h, 5); }, 1024, 256},
    {"tall_photograph", [](int w, int h) { return smooth_picture(w, h, 6); }, 200, 800},
};

std::string shown(const std::optional<size_candidate>& c)
{
    return c ? std::to_string(c->width) + "x" + std::to_string(c->height) + " " + layout_title(c->kind) : "none";
}

class likelier_glance : public ::testing::TestWithParam<std::tuple<content, layout>> {};

TEST_P(likelier_glance, warns_as_the_close_look_alone_does)
{
    const auto& [picture, kind] = GetParam();
    const std::vector<bytes> files = layout_files(kind, picture.picture(picture.width, picture.height), picture.width, picture.height);
    const byte_reader read = reader_of(files);
    const image_geometry size = make_geometry(picture.width, picture.height).value();
    const image_geometry swap = make_geometry(picture.height, picture.width).value();
    for (const layout named : layouts_guessed_with(kind))
        for (const image_geometry& typed : {size, swap}) {
            const std::string what = std::string("named ") + layout_title(named) + ", typed " + std::to_string(typed.width) +
                                     "x" + std::to_string(typed.height);
            const std::optional<size_candidate> alone = far_likelier(likelier_candidates(named, typed), read);
            const bool passes = looks_as_named_at_a_glance(named, typed, read);
            EXPECT_EQ(shown(passes ? std::nullopt : alone), shown(alone)) << what;
            // A photograph named and typed as it is passes the glance: the close look is
            // left out of nearly every conversion.
            const bool as_it_is = named == kind && typed.width == size.width && typed.height == size.height;
            const std::string title = picture.title;
            if ((title.ends_with("photograph") || title == "random_bytes") && as_it_is) {
                EXPECT_TRUE(passes) << what;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(pictures, likelier_glance, ::testing::Combine(::testing::ValuesIn(contents), ::testing::ValuesIn(file_layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).title) + "_" + layout_title(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(more_pictures, likelier_glance,
                         ::testing::Combine(::testing::ValuesIn(more_pictures), ::testing::ValuesIn(file_layouts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).title) + "_" + layout_title(std::get<1>(info.param));
                         });

// The glance reads a few windows, and nothing where it leaves the check to the close
// look before reading: a picture narrower than a pattern may repeat, or one whose
// windows would cover much of its file.
TEST(likelier_glance, reads_few_windows_of_a_large_file_and_none_of_a_narrow_or_small_one)
{
    struct {
        int width;
        int height;
        std::size_t most_reads;
    } const cases[] = {
        {1024, 768, 9},
        {96, 4000, 0},
        {4000, 96, 0},
        {200, 150, 0},
    };
    for (const auto& c : cases) {
        const std::vector<bytes> files = layout_files(layout::rgb, smooth_picture(c.width, c.height), c.width, c.height);
        std::size_t reads = 0;
        const byte_reader inner = reader_of(files);
        const byte_reader counted = [&](std::size_t file, std::uint64_t offset, unsigned char* to, std::size_t size) {
            ++reads;
            return inner(file, offset, to, size);
        };
        const bool passes = looks_as_named_at_a_glance(layout::rgb, make_geometry(c.width, c.height).value(), counted);
        EXPECT_LE(reads, c.most_reads) << c.width << "x" << c.height;
        EXPECT_EQ(passes, c.most_reads != 0) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace rgbconv::test
