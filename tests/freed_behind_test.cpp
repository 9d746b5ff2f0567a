// A replaced output's old contents: freed by a process of their own that ends at once,
// where they are large and the name replaced was their last; removed here, as before,
// where they are small or have another name. Either way the new bytes are in place,
// the old ones gone from the folder, and no process is left running.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "formats/files/unique_fd.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

// How the children of this process have gone within a few seconds: the number that
// ended, and whether every one ended with status 0; none at all when there were none.
struct children_ended {
    int count = 0;
    bool all_well = true;
};

children_ended wait_for_children()
{
    children_ended ended;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int status = 0;
        const pid_t child = ::waitpid(-1, &status, WNOHANG);
        if (child < 0 && errno == ECHILD)
            return ended;
        if (child > 0) {
            ++ended.count;
            ended.all_well = ended.all_well && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            continue;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            ended.all_well = false;  // one is still running
            return ended;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct replacement {
    const char* title;
    int side;               // of the square picture
    bool other_link;        // the old output has a second name
    int processes_started;  // to hold the old contents
};

void PrintTo(const replacement& r, std::ostream* os) { *os << r.title; }

// 2400 x 2400 is 16.5 MB a file, past the 16 MiB from which a process is worth its start.
const replacement replacements[] = {
    {"large_with_its_last_name", 2400, false, 1},
    {"large_with_another_name", 2400, true, 0},
    {"small", 64, false, 0},
};

class replaced_output : public in_scratch_directory, public ::testing::WithParamInterface<replacement> {
protected:
    replaced_output() : in_scratch_directory(memory_directory()) {}
};

TEST_P(replaced_output, is_in_place_and_its_old_contents_gone_with_no_process_left)
{
    const replacement& r = GetParam();
    ASSERT_EQ(wait_for_children().count, 0) << "children of the test before it began";
    const bytes picture = test_picture(r.side, r.side);
    write_bytes("in.cpi", layout_files(layout::cpi, picture, r.side, r.side)[0]);
    const bytes old_bytes(picture.size(), 0x5a);
    write_bytes("out.rgb", old_bytes);
    if (r.other_link) {
        ASSERT_EQ(::link("out.rgb", "kept.rgb"), 0);
    }
    const unique_fd old_file(::open("out.rgb", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(old_file.get(), 0);

    std::vector<std::string> warnings;
    const failure f = convert_image({layout::cpi, "in"}, {layout::rgb, "out"}, make_geometry(r.side, r.side).value(),
                                    warnings);
    ASSERT_FALSE(f) << f.reason;
    EXPECT_TRUE(warnings.empty());

    EXPECT_EQ(read_bytes("out.rgb"), picture);
    struct stat old_status {};
    ASSERT_EQ(::fstat(old_file.get(), &old_status), 0);
    EXPECT_EQ(old_status.st_nlink, r.other_link ? 1u : 0u);
    if (r.other_link) {
        EXPECT_EQ(read_bytes("kept.rgb"), old_bytes);
    }
    EXPECT_EQ(directory_listing(), (r.other_link ? std::set<std::string>{"in.cpi", "kept.rgb", "out.rgb"}
                                                 : std::set<std::string>{"in.cpi", "out.rgb"}));
    const children_ended ended = wait_for_children();
    EXPECT_EQ(ended.count, r.processes_started);
    EXPECT_TRUE(ended.all_well) << "a holder of the old contents did not end, or ended badly";
}

INSTANTIATE_TEST_SUITE_P(outputs, replaced_output, ::testing::ValuesIn(replacements),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace rgbconv::test
