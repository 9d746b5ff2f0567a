// What Tab offers at a name prompt: the base names of the files the row can read.

#include <filesystem>
#include <string>
#include <vector>

#include "conversion_rows.hpp"
#include "name_completion.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

struct completion_case {
    const char* title;
    layout kind;
    std::string typed;
    std::vector<std::string> names;
};

void PrintTo(const completion_case& c, std::ostream* os)
{
    *os << c.title;
}

class completions : public in_scratch_directory, public ::testing::WithParamInterface<completion_case> {};

TEST_P(completions, are_the_base_names_the_row_can_read_and_the_folders)
{
    fs::create_directory("sub");
    fs::create_directory("my folder");
    for (const char* name : {"photo.rgb", "phone.rgb", "photo.cpi", "lena.r", "lena.g", "lena.b", "lone.r", "lone.g",
                             ".hidden.rgb", "sub/photo.bmp", "sub/phone.bmp", "sub/photo.rgb", "plain.bmpx", "x.rgb.bmp",
                             "my photo.rgb", "sub/two\twords.bmp"})
        write_bytes(name, {1});
    fs::create_directory("folder.rgb");
    fs::create_symlink("photo.rgb", "link.rgb");
    fs::create_symlink("nowhere.rgb", "broken.rgb");

    EXPECT_EQ(base_name_completions(GetParam().kind, GetParam().typed), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    typed, completions,
    ::testing::Values(
        completion_case{"a_beginning", layout::rgb, "pho", {"phone", "photo"}},
        completion_case{"nothing_typed", layout::rgb, "", {"folder.rgb/", "link", "phone", "photo", "sub/"}},
        completion_case{"one_name", layout::cpi, "p", {"photo"}},
        completion_case{"plane_files_need_all_three", layout::planes, "l", {"lena"}},
        completion_case{"within_a_folder", layout::bmp, "sub/ph", {"sub/phone", "sub/photo"}},
        completion_case{"a_folder_typed_whole", layout::rgb, "sub/", {"sub/photo"}},
        completion_case{"the_extension_ends_the_name", layout::bmp, "", {"folder.rgb/", "sub/", "x.rgb"}},
        completion_case{"hidden_names_when_a_point_is_typed", layout::rgb, ".", {".hidden"}},
        completion_case{"a_name_typed_whole", layout::rgb, "photo", {"photo"}},
        completion_case{"no_such_name", layout::cli, "photo", {}},
        completion_case{"names_with_white_space_are_left_out", layout::rgb, "my", {}},
        completion_case{"names_with_a_tab_are_left_out", layout::bmp, "sub/t", {}},
        completion_case{"no_such_folder", layout::rgb, "nowhere/p", {}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(common_beginning, is_what_every_name_begins_with)
{
    EXPECT_EQ(common_beginning({}), "");
    EXPECT_EQ(common_beginning({"photo"}), "photo");
    EXPECT_EQ(common_beginning({"phone", "photo", "phot"}), "pho");
    EXPECT_EQ(common_beginning({"sub/", "photo"}), "");
}

TEST(row_asking_for_a_name, is_known_by_its_prompt_at_the_end_of_the_line)
{
    const conversion_row* row8 = row_asking_for_a_name("\tFile name (.bmp) *** ");
    ASSERT_NE(row8, nullptr);
    EXPECT_EQ(row8->input, layout::bmp);
    const conversion_row* row5 = row_asking_for_a_name("\tFile name(.r, .g, b) *** ");
    ASSERT_NE(row5, nullptr);
    EXPECT_EQ(row5->input, layout::planes);
    EXPECT_EQ(row_asking_for_a_name(" Process number ?  "), nullptr);
    EXPECT_EQ(row_asking_for_a_name("\tFile name (.rgb) *** \tImage size x, y  *** "), nullptr);
}

}  // namespace
}  // namespace rgbconv::test
