// An input that another program cuts short while it is read: the bytes it lost read as
// zero, the reading goes on to the end, and a warning says so. Each input is cut once
// its first band has been read, so that every band after it is read from the shortened
// file, at a page's edge, within a page and to nothing.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// Bands of 128 rows of 256 pixels: 96 KiB of an interleaved file, a third of that of
// each plane.
constexpr int width = 256;
constexpr int height = 1024;
constexpr std::size_t band_bytes = 3 * 256 * 128;

struct cut {
    const char* title;
    layout kind;
    std::size_t file;    // of the layout's files, the one cut short
    std::uint64_t keep;  // its bytes left
};

void PrintTo(const cut& c, std::ostream* os) { *os << c.title; }

const cut cuts[] = {
    {"cpi_to_nothing", layout::cpi, 0, 0},
    {"cpi_at_a_page_in_the_fourth_band", layout::cpi, 0, 3 * 98304 + 5 * 4096},
    {"cpi_within_a_page", layout::cpi, 0, 3 * 98304 + 5 * 4096 + 1234},
    {"cli_to_nothing", layout::cli, 0, 0},
    {"cli_within_a_page_of_the_second_band", layout::cli, 0, 98304 + 777},
    {"bmp_to_its_header", layout::bmp, 0, 54},
    {"bmp_within_a_page", layout::bmp, 0, 54 + 5 * 98304 + 4095},
    {"ppm_within_a_page", layout::ppm, 0, 2 * 98304 + 100},
    {"rgb_within_its_green_plane", layout::rgb, 0, 262144 + 40000},
    {"green_plane_file_to_nothing", layout::planes, 1, 0},
    {"green_plane_file_within_a_page", layout::planes, 1, 50000},
};

class shrinking_input : public in_scratch_directory, public ::testing::WithParamInterface<cut> {};

TEST_P(shrinking_input, reads_the_lost_bytes_as_zero_and_warns)
{
    const cut& c = GetParam();
    const bytes picture = test_picture(width, height);
    const std::vector<bytes> files = layout_files(c.kind, picture, width, height);
    const std::vector<std::string> names = file_names(c.kind, "in");
    for (std::size_t i = 0; i < files.size(); ++i)
        write_bytes(names[i], files[i]);

    bytes got(picture.size(), 0xee);
    std::uint64_t first_band_rows_from = 0;
    std::uint64_t first_band_rows_to = 0;
    bool cut_yet = false;
    std::vector<std::string> warnings;
    const failure f = read_image(
        {c.kind, "in"}, make_geometry(width, height).value(), warnings,
        [&](const band& b, const planar_band& planar) {
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t i = 0; i < b.rows; ++i)
                    for (std::size_t j = 0; j < b.columns; ++j)
                        got[k * width * height + (b.row + i) * width + b.column + j] = planar.plane[k][i * b.columns + j];
            if (!cut_yet) {
                cut_yet = true;
                first_band_rows_from = b.row;
                first_band_rows_to = b.row + b.rows;
                ASSERT_EQ(::truncate(names[c.file].c_str(), static_cast<off_t>(c.keep)), 0);
            }
        },
        band_bytes);
    ASSERT_FALSE(f) << f.reason;

    std::size_t wrong = 0;
    for (std::uint64_t r = 0; r < height; ++r)
        for (std::uint64_t col = 0; col < width; ++col)
            for (std::uint64_t k = 0; k < 3; ++k) {
                const sample_place at = place_of(c.kind, width, height, r, col, k);
                const bool lost = at.file == c.file && at.offset >= c.keep &&
                                  !(r >= first_band_rows_from && r < first_band_rows_to);
                const unsigned char expected = lost ? 0 : picture[k * width * height + r * width + col];
                wrong += got[k * width * height + r * width + col] != expected;
            }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(warnings, (std::vector<std::string>{names[c.file] + " shrank from " + std::to_string(files[c.file].size()) +
                                                  " to " + std::to_string(c.keep) +
                                                  " bytes while it was read; the lost bytes read as zero"}));
}

INSTANTIATE_TEST_SUITE_P(cuts, shrinking_input, ::testing::ValuesIn(cuts),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace rgbconv::test
