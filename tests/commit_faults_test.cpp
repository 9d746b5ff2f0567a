// The commit where the file system has no exchange of two names: the old file moved
// aside, the new one renamed in, and each failure on the way, made by strace; and a
// conversion through a link that leads nowhere, ended by a signal before its commit;
// what a replacement that succeeded left undone, told on standard error; and a commit
// that waits for another program's lock on its folder, or locks one it may not read.
// Each case checks what the message says against what is on disk.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "layout_formulas.hpp"
#include "shared_folder.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

// Every renameat2 fails as where it has no exchange (EINVAL); renameat fails from its
// `rename_fails_from`-th call on, and linkat from its `link_fails_from`-th (0: never).
// The commit names the three temporaries with a linkat each, then moves the old red
// plane aside with renameat 1, and puts the new one in its place with renameat 2.
struct fallback_fault {
    const char* name;
    int rename_fails_from;
    int link_fails_from;
};

void PrintTo(const fallback_fault& f, std::ostream* os)
{
    *os << f.name;
}

class without_an_exchange : public shared_folder, public ::testing::WithParamInterface<fallback_fault> {};

TEST_P(without_an_exchange, says_what_became_of_each_plane)
{
    if (!have("/usr/bin/strace"))
        GTEST_SKIP() << "needs strace";
    const fallback_fault f = GetParam();
    for (const char* plane : {"p.r", "p.g", "p.b"})
        write_bytes(plane, old_content);
    std::vector<std::string> strace = {"-f", "-o", "/dev/null", leaks_unchecked, "-e", "inject=renameat2:error=EINVAL"};
    if (f.rename_fails_from > 0)
        strace.insert(strace.end(), {"-e", "inject=renameat:error=EACCES:when=" + std::to_string(f.rename_fails_from) + "+"});
    if (f.link_fails_from > 0)
        strace.insert(strace.end(), {"-e", "inject=linkat:error=EPERM:when=" + std::to_string(f.link_fails_from) + "+"});
    const child_result result = run_through("/usr/bin/strace", strace, {"-s", "5x3", "in.rgb", "p.r"});
    const std::vector<std::optional<bytes>> planes = read_layout(layout::planes, "p");

    if (f.rename_fails_from == 0) {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        const std::vector<bytes> expected = layout_files(layout::planes, picture, 5, 3);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(planes[k], expected[k]) << k;
        EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "p.r", "p.g", "p.b"}));
        return;
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(planes[1], old_content);
    EXPECT_EQ(planes[2], old_content);
    if (f.link_fails_from == 0) {
        // The old red plane is renamed back, or, where that fails too, linked back.
        EXPECT_EQ(result.err, "rgbconv: p.r: Permission denied; p.r, p.g and p.b are unchanged\n");
        EXPECT_EQ(planes[0], old_content);
        EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "p.r", "p.g", "p.b"}));
        return;
    }
    // Nothing puts it back: it stays under the name it was moved to, which is said.
    std::set<std::string> listing = directory_listing();
    for (const char* name : {"in.rgb", "p.g", "p.b"})
        EXPECT_EQ(listing.erase(name), 1u) << name;
    ASSERT_EQ(listing.size(), 1u) << "the old red plane, and nothing else";
    const std::string kept = *listing.begin();
    EXPECT_EQ(read_bytes(kept), old_content);
    EXPECT_EQ(result.err, "rgbconv: p.r: Permission denied; p.g and p.b are unchanged, p.r is gone: its old content is " +
                              kept + "\n");
}

INSTANTIATE_TEST_SUITE_P(commits, without_an_exchange,
                         ::testing::Values(fallback_fault{"renames_only", 0, 0},
                                           fallback_fault{"the_new_plane_refused", 2, 0},
                                           fallback_fault{"the_new_plane_refused_and_no_way_back", 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A system call of the replacement failed by strace: the new file is in place, the exit
// status 0, and a warning says what was not done.
struct undone_step {
    const char* name;
    const char* inject;
    std::string warning;  // after "rgbconv: ", up to the name of what is left, if any
    bool old_content_left;
};

void PrintTo(const undone_step& step, std::ostream* os)
{
    *os << step.name;
}

class left_undone : public shared_folder, public ::testing::WithParamInterface<undone_step> {};

TEST_P(left_undone, is_told_on_standard_error)
{
    if (!have("/usr/bin/strace"))
        GTEST_SKIP() << "needs strace";
    const undone_step& step = GetParam();
    write_bytes("k.cpi", old_content);
    const child_result result = run_through(
        "/usr/bin/strace", {"-f", "-o", "/dev/null", leaks_unchecked, "-e", step.inject}, {"-s", "5x3", "in.rgb", "k.cpi"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(read_bytes("k.cpi"), layout_files(layout::cpi, picture, 5, 3)[0]);
    std::set<std::string> listing = directory_listing();
    listing.erase("in.rgb");
    listing.erase("k.cpi");
    if (!step.old_content_left) {
        EXPECT_EQ(result.err, "rgbconv: " + step.warning + "\n");
        EXPECT_TRUE(listing.empty());
        return;
    }
    ASSERT_EQ(listing.size(), 1u) << "the old content, and nothing else";
    const std::string left = *listing.begin();
    EXPECT_EQ(read_bytes(left), old_content);
    EXPECT_EQ(result.err, "rgbconv: " + step.warning + left + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    replacements, left_undone,
    ::testing::Values(undone_step{"old_content_not_removed", "inject=unlinkat:error=EPERM",
                                  "k.cpi: its old contents could not be removed: Operation not permitted; they are in ",
                                  true},
                      undone_step{"attributes_not_listed", "inject=flistxattr:error=EIO",
                                  "k.cpi: its extended attributes could not be read, and were not copied: "
                                  "Input/output error",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the process has a file open in `folder` that has no name: its temporary.
bool writes_unnamed_file(pid_t pid, const fs::path& folder)
{
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.starts_with(folder.string() + "/") && target.ends_with(" (deleted)"))
            return true;
    }
    return false;
}

class ended_through_a_link : public shared_folder, public ::testing::WithParamInterface<int> {};

// The file a link leads to is made at the commit: a conversion ended before it, however
// it ends, leaves nothing where the link leads.
TEST_P(ended_through_a_link, leaves_nothing_where_the_link_leads)
{
    fs::create_directory("sub");
    fs::create_symlink("sub/new.cpi", "link.cpi");
    child_options options;
    options.arguments = {"-s", "5x3", "rgb:-", "link.cpi"};  // waits for its input on a pipe
    child_process child(RGBCONV_BINARY, options);
    child.write(std::string(picture.begin(), picture.begin() + 10));
    const fs::path folder = fs::canonical("sub");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!writes_unnamed_file(child.pid(), folder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!writes_unnamed_file(child.pid(), folder))
        GTEST_SKIP() << "no unnamed temporary was seen: this file system cannot make one";
    EXPECT_FALSE(fs::exists("sub/new.cpi")) << "not while the conversion runs";
    ::kill(child.pid(), GetParam());
    EXPECT_EQ(child.finish().exit_status, -1) << "ended by the signal";
    EXPECT_TRUE(fs::is_empty("sub"));
    EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "link.cpi", "sub"}));
}

INSTANTIATE_TEST_SUITE_P(signals, ended_through_a_link, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGKILL"); });

// Whether /proc/locks shows the process waiting for a flock.
bool waits_for_flock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    const std::string waiter = "-> FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find(waiter) != std::string::npos)
            return true;
    return false;
}

// What ends the wait: a signal, or 0 for the lock let go.
class waiting_for_a_lock : public shared_folder, public ::testing::WithParamInterface<int> {};

TEST_P(waiting_for_a_lock, says_whom_it_waits_for_and_ends_with_a_signal)
{
    const int ending = GetParam();
    struct sigaction current {};
    if (ending != 0 && ::sigaction(ending, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "the signal is ignored here, and so in the program";
    // A shared sticky folder whose lock this process holds, as another user's would.
    fs::create_directory("S");
    ASSERT_EQ(::chmod("S", 01777), 0);
    write_bytes("S/o.cpi", old_content);
    const int folder = ::open("S", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);

    child_options options;
    options.arguments = {"-s", "5x3", "in.rgb", "S/o.cpi"};
    options.timeout = std::chrono::seconds(10);
    child_process child(RGBCONV_BINARY, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waits_for_flock(child.pid()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(waits_for_flock(child.pid()));
    if (ending != 0)
        ::kill(child.pid(), ending);
    else
        ::close(folder);
    const child_result result = child.finish();
    if (ending != 0)
        ::close(folder);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err,
              "rgbconv: S: waiting for another program's lock on the folder (pid " + std::to_string(::getpid()) + ")\n");
    if (ending != 0) {
        EXPECT_EQ(result.exit_status, -1) << "ended by the signal";
        EXPECT_EQ(read_bytes("S/o.cpi"), old_content);
    } else {
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(read_bytes("S/o.cpi"), layout_files(layout::cpi, picture, 5, 3)[0]);
    }
    EXPECT_TRUE(no_temporary_left("S"));
}

INSTANTIATE_TEST_SUITE_P(ends, waiting_for_a_lock, ::testing::Values(SIGINT, SIGTERM, 0), [](const auto& info) {
    return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "the_lock_let_go");
});

// A folder nobody may write in but not list (mode 0300): its descriptor cannot be locked,
// and the writers lock a file in it instead, which goes with the lock.
TEST_F(shared_folder, writers_in_a_folder_they_cannot_read_never_leave_a_mix)
{
    if (!have("/usr/bin/setpriv") || !have("/usr/bin/strace"))
        GTEST_SKIP() << "needs setpriv and strace";
    constexpr int writers = 5;
    std::vector<std::vector<bytes>> sets;
    for (int w = 0; w < writers; ++w) {
        bytes samples = test_picture(5, 3);
        for (unsigned char& sample : samples)
            sample = static_cast<unsigned char>(sample + 40 * w);
        write_bytes("in" + std::to_string(w) + ".rgb", samples);
        sets.push_back(layout_files(layout::planes, samples, 5, 3));
    }
    fs::create_directory("W");
    ASSERT_EQ(::chown("W", nobody, nobody), 0);
    ASSERT_EQ(::chmod("W", 0300), 0);
    // Each rename of the commit is slowed, so that the commits would overlap unlocked.
    std::vector<std::string> slowed_as_nobody = {"-f", "-o", "/dev/null", leaks_unchecked,
                                                 "-e", "inject=renameat2:delay_enter=3000", "/usr/bin/setpriv"};
    for (const std::string& option : as_nobody())
        slowed_as_nobody.push_back(option);
    for (int round = 0; round < 20; ++round) {
        std::vector<child_result> results(writers);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                results[static_cast<std::size_t>(w)] = run_through(
                    "/usr/bin/strace", slowed_as_nobody, {"-s", "5x3", "in" + std::to_string(w) + ".rgb", "W/c.r"});
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const child_result& result : results)
            ASSERT_EQ(result.exit_status, 0) << result.err;
        const std::vector<std::optional<bytes>> planes = read_layout(layout::planes, "W/c");
        bool one_set = false;
        for (const std::vector<bytes>& set : sets)
            one_set = one_set || (planes[0] == set[0] && planes[1] == set[1] && planes[2] == set[2]);
        ASSERT_TRUE(one_set) << "round " << round;
    }
    EXPECT_TRUE(no_temporary_left("W")) << "no temporary and no lock file";
}

}  // namespace
}  // namespace rgbconv::test
