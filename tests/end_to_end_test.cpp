// The built program as a user meets it: prompts shown before it waits, and every
// conversion and its inverse giving back the .rgb file byte for byte.

#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "test_support.hpp"
#include "transcript.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

using end_to_end = in_scratch_directory;

TEST_F(end_to_end, each_prompt_is_shown_before_the_program_waits)
{
    write_bytes("lena.rgb", counting(12));
    child_process child(RGBCONV_BINARY, in_directory(directory()));
    ASSERT_TRUE(child.read_until(menu)) << child.out_so_far();
    child.write("1\n");
    ASSERT_TRUE(child.read_until(rows[1].name_prompt)) << child.out_so_far();
    child.write("lena\n");
    ASSERT_TRUE(child.read_until(rows[1].size_prompt)) << child.out_so_far();
    child.write("2 2\n");
    ASSERT_TRUE(child.read_until(menu)) << child.out_so_far();
    child.write("0\n");
    const child_result result = child.finish();
    EXPECT_EQ(result.out, asked(1) + menu + bye);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_bytes("lena.b"), (bytes{9, 10, 11, 12}));
}

TEST_F(end_to_end, overview_example_row_4_writes_a_90_byte_bmp)
{
    write_bytes("lena.rgb", test_picture(4, 3));
    const child_result result = run_program(RGBCONV_BINARY, "4\nlena\n4 3\n0\n", in_directory(directory()));
    EXPECT_EQ(result.out, asked(4) + menu + bye);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_bytes("lena.bmp").value().size(), 90u);
}

struct round_trip {
    int there;
    int back;
    int width;
    int height;
};

std::string round_trip_name(const ::testing::TestParamInfo<round_trip>& info)
{
    const round_trip& t = info.param;
    return "rows_" + std::to_string(t.there) + "_and_" + std::to_string(t.back) + "_at_" + std::to_string(t.width) +
           "x" + std::to_string(t.height);
}

void PrintTo(const round_trip& t, std::ostream* os)
{
    *os << t.there << " then " << t.back << " at " << t.width << "x" << t.height;
}

class round_trips : public in_scratch_directory, public ::testing::WithParamInterface<round_trip> {};

TEST_P(round_trips, give_back_the_rgb_file_byte_for_byte)
{
    const round_trip& t = GetParam();
    const bytes picture = test_picture(t.width, t.height);
    write_bytes("pic.rgb", picture);
    const std::string size = std::to_string(t.width) + " " + std::to_string(t.height);

    const child_result there = run_program(RGBCONV_BINARY, std::to_string(t.there) + " pic " + size + " 0\n",
                                           in_directory(directory()));
    EXPECT_EQ(there.out, asked(t.there) + menu + bye);
    fs::remove("pic.rgb");
    const child_result back = run_program(RGBCONV_BINARY, std::to_string(t.back) + " pic " + size + " 0\n",
                                          in_directory(directory()));
    EXPECT_EQ(back.out, asked(t.back) + menu + bye);
    EXPECT_EQ(back.exit_status, 0);
    EXPECT_EQ(read_bytes("pic.rgb"), picture);
}

INSTANTIATE_TEST_SUITE_P(rows, round_trips,
                         ::testing::Values(round_trip{1, 5, 7, 5}, round_trip{2, 6, 7, 5}, round_trip{3, 7, 7, 5},
                                           round_trip{4, 8, 7, 5}, round_trip{4, 8, 8, 4}, round_trip{4, 8, 1, 3},
                                           round_trip{4, 8, 2, 2}, round_trip{2, 6, 1, 1}, round_trip{3, 7, 13, 1}),
                         round_trip_name);

}  // namespace
}  // namespace rgbconv::test
