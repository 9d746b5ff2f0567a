// What Tab offers at a name prompt: the base names of the files the row can read; and
// how the line editor learns that a name is asked for.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "menu/menu.hpp"
#include "menu/name_completion.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

// One row of the table below. The title ends up in the test's name, so it may hold letters, digits
// and underscores and must differ from every other title.
struct completion_case {
    const char* title;
    layout kind;
    std::string typed;
    std::vector<std::string> names;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// completion_case. Without it a failing row would be shown as raw bytes.
void PrintTo(const completion_case& c, std::ostream* os)
{
    *os << c.title;
}

class completions : public in_scratch_directory, public ::testing::WithParamInterface<completion_case> {};

// Every row sees the same folder, so only the layout and the typed text vary. The lists are
// compared as vectors, so the order of the names counts too.
TEST_P(completions, are_the_base_names_the_row_can_read_and_the_folders)
{
    // The folders come before the files, some of which are written inside sub. The one with a
    // space in its name is there to be left out: with nothing typed, only folder.rgb/ and sub/ are
    // expected.
    fs::create_directory("sub");
    fs::create_directory("my folder");
    // Most names here are near misses. lone has no .b file, so planes offer lena alone; plain.bmpx
    // only begins like a .bmp; x.rgb.bmp loses just its last extension and is offered as x.rgb.
    for (const char* name : {"photo.rgb", "phone.rgb", "photo.cpi", "lena.r", "lena.g", "lena.b", "lone.r", "lone.g",
                             ".hidden.rgb", "sub/photo.bmp", "sub/phone.bmp", "sub/photo.rgb", "plain.bmpx", "x.rgb.bmp",
                             "my photo.rgb", "sub/two\twords.bmp"})
        write_bytes(name, {1});
    // A folder whose name ends like a picture's is offered as a folder, whole and with a slash,
    // and not as a picture called folder.
    fs::create_directory("folder.rgb");
    // A link to a file counts as that file, so link is offered, while broken, whose target does
    // not exist, is not.
    fs::create_symlink("photo.rgb", "link.rgb");
    fs::create_symlink("nowhere.rgb", "broken.rgb");

    EXPECT_EQ(base_name_completions(GetParam().kind, GetParam().typed), GetParam().names);
}

// An empty list means that nothing is offered, which must hold for a folder that does not exist as
// well as for a name that matches nothing. A name inside a folder keeps the folder in front, as in
// sub/photo, since it replaces all that was typed.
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
    // No names at all give an empty beginning. In the third line phone and photo part after pho,
    // which is shorter than the whole of phot.
    EXPECT_EQ(common_beginning({}), "");
    EXPECT_EQ(common_beginning({"photo"}), "photo");
    EXPECT_EQ(common_beginning({"phone", "photo", "phot"}), "pho");
    EXPECT_EQ(common_beginning({"sub/", "photo"}), "");
}

class tab : public in_scratch_directory {};

// Inserting comes first, even on a second tab: p matches phone and photo, which share pho, so ho
// is typed. Only when nothing can be added does the second tab list the names, where the first one
// beeps. Listed names drop the folder already typed, a complete single name does nothing, and no
// match beeps both times.
TEST_F(tab, types_what_the_names_share_then_lists_them_on_a_second_tab)
{
    fs::create_directory("sub");
    for (const char* name : {"phone.rgb", "photo.rgb", "sub/photo.rgb", "sub/phone.rgb", "lone.cpi"})
        write_bytes(name, {1});
    const struct {
        layout kind;
        const char* typed;
        bool again;
        tab_action expected;
    } cases[] = {
        {layout::rgb, "p", false, {tab_action::insert, "ho", {}}},
        {layout::rgb, "p", true, {tab_action::insert, "ho", {}}},
        {layout::rgb, "pho", false, {tab_action::beep, "", {}}},
        {layout::rgb, "pho", true, {tab_action::list, "", {"phone", "photo"}}},
        {layout::rgb, "sub/pho", true, {tab_action::list, "", {"phone", "photo"}}},
        {layout::cpi, "l", false, {tab_action::insert, "one", {}}},
        {layout::cpi, "", true, {tab_action::list, "", {"lone", "sub/"}}},
        {layout::cpi, "lone", true, {tab_action::nothing, "", {}}},
        {layout::cli, "p", true, {tab_action::beep, "", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.again ? ", again" : ""));
        const tab_action action = complete_name(c.kind, c.typed, c.again);
        EXPECT_EQ(action.does, c.expected.does);
        EXPECT_EQ(action.inserted, c.expected.inserted);
        EXPECT_EQ(action.listed, c.expected.listed);
    }
}

TEST(name_columns, fill_rows_as_wide_as_the_screen)
{
    const std::vector<std::string> names = {"a", "bbb", "cc"};
    // Columns are as wide as the longest name and two spaces, here 3 + 2 = 5, so a screen of 10
    // holds two and one of 15 holds three. The last name of a row is not padded.
    EXPECT_EQ(name_columns(names, 10), "a    bbb\ncc\n");
    EXPECT_EQ(name_columns(names, 15), "a    bbb  cc\n");
    EXPECT_EQ(name_columns(names, 3), "a\nbbb\ncc\n");  // a name wider than the screen has a row of its own
}

TEST(menu_questions, tell_the_line_editor_what_each_answer_is)
{
    // Three lines answer five questions: 4 and photo, then 2 and 2, then 0. The callback is
    // expected before each answer, even one already waiting on the same line, and 0 ends the menu
    // without another question.
    std::istringstream in("4 photo\n2 2\n0\n");
    std::ostringstream out, err;
    std::vector<std::string> asked;
    run_menu(in, out, err, {}, [&](const menu_question& q) {
        asked.push_back(q.asks == menu_question::choice      ? "choice"
                        : q.asks == menu_question::size      ? "size"
                        : q.input == layout::rgb             ? "base name of .rgb"
                                                             : "base name of another layout");
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"choice", "base name of .rgb", "size", "size", "choice"}));
}

}  // namespace
}  // namespace rgbconv::test
