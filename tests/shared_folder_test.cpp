// Replacing outputs where other users share the folder, and where the commit is
// interrupted: the built program, run as root and as nobody, with system calls failed or
// signals sent by strace at a chosen point. Each case checks every old output byte for
// byte and that no temporary is left.

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "layout_formulas.hpp"
#include "shared_folder.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

// With the setting on, the kernel follows a link in a sticky, world-writable folder only if the
// link belongs to the follower or to the folder's owner. Here root owns the folder and follows,
// while nobody owns the link, so even root is refused.
TEST_F(shared_folder, a_link_another_user_planted_in_a_sticky_folder_is_refused)
{
    if (!protected_symlinks())
        GTEST_SKIP() << "needs fs.protected_symlinks = 1";
    fs::create_directory("secret");
    fs::permissions("secret", fs::perms::owner_all);
    write_bytes("secret/p.cpi", old_content);
    fs::create_directory("S");
    // Both the sticky bit and write access for others are needed: the kernel's rule does not apply
    // to a folder lacking either.
    ASSERT_EQ(::chmod("S", 01777), 0);
    // A link of nobody's; root converts to it, as `cp` would be refused. The kernel
    // goes by the link's owner, so root may make it and give it away.
    ASSERT_EQ(::symlink((directory() / "secret/p.cpi").c_str(), "S/out.cpi"), 0);
    // lchown changes the link itself; chown would follow it and give away the secret file instead.
    ASSERT_EQ(::lchown("S/out.cpi", nobody, nobody), 0);
    const child_result result = run({"-s", "5x3", "in.rgb", "S/out.cpi"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "rgbconv: S/out.cpi: Permission denied\n");
    EXPECT_EQ(read_bytes("secret/p.cpi"), old_content);
    EXPECT_TRUE(no_temporary_left("S") && no_temporary_left("secret"));

    // A link to nowhere, planted the same way, creates nothing either.
    ASSERT_EQ(::symlink((directory() / "secret/new.cpi").c_str(), "S/new.cpi"), 0);
    ASSERT_EQ(::lchown("S/new.cpi", nobody, nobody), 0);
    EXPECT_EQ(run({"-s", "5x3", "in.rgb", "S/new.cpi"}).err, "rgbconv: S/new.cpi: Permission denied\n");
    // Opening a dangling link to create a file would make its target, so the missing file shows
    // that the link was not followed.
    EXPECT_FALSE(fs::exists("secret/new.cpi"));
}

// strace fails the N-th rename of the commit, or sends a signal as it begins, or both:
// the signal waits while the commit fails and is undone.
struct commit_fault {
    int at;  // which plane's rename: 1 red, 2 green, 3 blue
    // SIGINT is sent at the chosen rename; when false, that rename fails with EACCES instead.
    bool signal;
    // Matters together with signal, since a case without a signal fails its rename anyway. The
    // default lets those cases be written with two values.
    bool failure_too = false;
};

// Inherits the root check and the fresh folder, so planes left by one case cannot affect the next.
class interrupted_commit : public shared_folder, public ::testing::WithParamInterface<commit_fault> {};

TEST_P(interrupted_commit, leaves_every_old_plane_or_every_new_one)
{
    if (!have("/usr/bin/strace"))
        GTEST_SKIP() << "needs strace";
    const commit_fault f = GetParam();
    for (const char* plane : {"x.r", "x.g", "x.b"})
        write_bytes(plane, old_content);
    // For {2, false} this gives inject=renameat2:error=EACCES:when=2, and for {2, true, true} it
    // gives inject=renameat2:error=EACCES:signal=SIGINT:when=2.
    const std::string inject = "inject=renameat2:" + std::string(f.failure_too ? "error=EACCES:" : "") +
                               (f.signal ? "signal=SIGINT" : "error=EACCES") + ":when=" + std::to_string(f.at);
    // The trace goes to /dev/null because strace writes it to standard error by default, where it
    // would mix with the message compared below.
    const child_result result =
        run_through("/usr/bin/strace", {"-f", "-o", "/dev/null", leaks_unchecked, "-e", "trace=renameat2", "-e", inject},
                    {"-s", "5x3", "in.rgb", "x.r"});
    // A plane that is missing comes back as an empty optional, which equals no bytes, so the
    // comparisons below also catch a lost file.
    const std::vector<std::optional<bytes>> planes = read_layout(layout::planes, "x");
    if (f.signal && f.failure_too) {
        // The commit fails and is undone before the signal ends the program.
        EXPECT_NE(result.exit_status, 0);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(planes[k], old_content) << k;
    } else if (f.signal) {
        // The signal waits until the commit is over, then ends the program.
        EXPECT_NE(result.exit_status, 0);
        // The signal alone fails no rename, so all three planes must be the new ones, even when it
        // arrives at the first.
        const std::vector<bytes> expected = layout_files(layout::planes, picture, 5, 3);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(planes[k], expected[k]) << k;
    } else {
        // The message names the plane whose rename failed. The position counts from 1, so at = 2
        // picks x.g.
        const char* failed[] = {"x.r", "x.g", "x.b"};
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "rgbconv: " + std::string(failed[f.at - 1]) +
                                  ": Permission denied; x.r, x.g and x.b are unchanged\n");
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(planes[k], old_content) << k;
    }
    // Comparing the whole listing catches a leftover of whatever name, not just one with the
    // temporaries' prefix.
    EXPECT_EQ(directory_listing(), (std::set<std::string>{"in.rgb", "x.r", "x.g", "x.b"}));
}

INSTANTIATE_TEST_SUITE_P(planes, interrupted_commit,
                         ::testing::Values(commit_fault{1, false}, commit_fault{2, false}, commit_fault{3, false},
                                           commit_fault{1, true}, commit_fault{2, true}, commit_fault{3, true},
                                           commit_fault{1, true, true}, commit_fault{2, true, true},
                                           commit_fault{3, true, true}),
                         [](const auto& info) {
                             // Builds the part of the test name that tells the cases apart, such
                             // as signal_and_failure_at_rename_2 for {2, true, true}. GoogleTest
                             // needs these names to be unique and made of letters, digits and
                             // underscores.
                             return std::string(info.param.signal ? "signal" : "failure") +
                                    (info.param.failure_too ? "_and_failure" : "") + "_at_rename_" +
                                    std::to_string(info.param.at);
                         });

TEST_F(shared_folder, two_writers_of_one_plane_set_never_leave_a_mix)
{
    const bytes other = test_picture(3, 5);  // same size, other samples
    // Reversing the bytes keeps their number, so the file can still be read as 5x3.
    write_bytes("other.rgb", bytes(other.rbegin(), other.rend()));
    const std::vector<bytes> mine = layout_files(layout::planes, picture, 5, 3);
    const std::vector<bytes> theirs = layout_files(layout::planes, *read_bytes("other.rgb"), 5, 3);
    // One pair may happen to run one after the other and show nothing, so the race is repeated.
    // The planes are not removed in between: from the second pair on, both writers replace
    // existing files.
    for (int pair = 0; pair < 200; ++pair) {
        child_result first, second;
        std::thread a([&] { first = run({"-s", "5x3", "in.rgb", "c.r"}); });
        std::thread b([&] { second = run({"-s", "5x3", "other.rgb", "c.r"}); });
        // Both threads are joined before the first assertion. A failed ASSERT returns from the
        // test, and destroying a thread that is still joinable would end the whole test program.
        a.join();
        b.join();
        ASSERT_EQ(first.exit_status, 0) << first.err;
        ASSERT_EQ(second.exit_status, 0) << second.err;
        const std::vector<std::optional<bytes>> planes = read_layout(layout::planes, "c");
        // Either writer may win, but the three planes must come from the same one: red from one
        // and green from the other makes both flags false.
        const bool all_mine = planes[0] == mine[0] && planes[1] == mine[1] && planes[2] == mine[2];
        const bool all_theirs = planes[0] == theirs[0] && planes[1] == theirs[1] && planes[2] == theirs[2];
        ASSERT_TRUE(all_mine || all_theirs) << "pair " << pair;
    }
    EXPECT_TRUE(no_temporary_left());
}

// Green is a link to red, so writing through it would put two planes into one file. The whole set
// is refused, including q.b, which clashes with nothing.
TEST_F(shared_folder, outputs_that_are_one_file_are_refused)
{
    for (const char* plane : {"q.r", "q.b"})
        write_bytes(plane, old_content);
    fs::create_symlink("q.r", "q.g");
    const child_result result = run({"-s", "5x3", "in.rgb", "q.r"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "rgbconv: q.g: the same file as q.r, another output; q.r, q.g and q.b are unchanged\n");
    EXPECT_EQ(read_bytes("q.r"), old_content);
    EXPECT_EQ(read_bytes("q.b"), old_content);
    EXPECT_TRUE(no_temporary_left());
}

// A link that leads nowhere, to another output's name or where another link leads: the
// outputs would be one file once created.
TEST_F(shared_folder, outputs_that_would_be_one_new_file_are_refused)
{
    // The links reach the clash in different ways: straight to another output, by an absolute path
    // through sub/.., from two links to a name that is no output itself, and through a chain of
    // two links. Comparing the targets as text would miss some of these.
    const struct {
        std::vector<std::pair<std::string, std::string>> links;  // name, where it leads
        std::string err;
    } cases[] = {
        {{{"q.g", "q.r"}}, "rgbconv: q.g: the same file as q.r, another output; q.r, q.g and q.b were not created\n"},
        {{{"q.g", (fs::current_path() / "sub/../q.r").string()}},
         "rgbconv: q.g: the same file as q.r, another output; q.r, q.g and q.b were not created\n"},
        {{{"q.g", "n.r"}, {"q.b", "sub/../n.r"}},
         "rgbconv: q.b: the same file as q.g, another output; q.r, q.g and q.b were not created\n"},
        {{{"q.g", "l.r"}, {"l.r", "q.r"}},
         "rgbconv: q.g: the same file as q.r, another output; q.r, q.g and q.b were not created\n"},
    };
    // Must exist, since the system looks up sub before it can step back out of it through the
    // dots.
    fs::create_directory("sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        // The links are part of the expected listing, so it also shows that the refused run left
        // them in place.
        std::set<std::string> before = {"in.rgb", "sub"};
        for (const auto& [name, target] : c.links) {
            fs::create_symlink(target, name);
            before.insert(name);
        }
        const child_result result = run({"-s", "5x3", "in.rgb", "q.r"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(directory_listing(), before) << "nothing created, no temporary left";
        // remove deletes the link and not what it leads to, which leaves just in.rgb and sub for
        // the next case.
        for (const auto& link : c.links)
            fs::remove(link.first);
    }
}

TEST_F(shared_folder, a_name_of_255_bytes_is_written)
{
    // 251 letters and the 4 bytes of .cpi make 255, the usual Linux limit for one name. A
    // temporary named by adding to the output's name would be too long to create.
    const std::string name = std::string(251, 'n') + ".cpi";
    const child_result result = run({"-s", "5x3", "in.rgb", name});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_bytes(name), layout_files(layout::cpi, picture, 5, 3)[0]);
    EXPECT_TRUE(no_temporary_left());
}

// A rename needs write access to the folder and not to the file, so the folder alone would let
// nobody replace this one. The refusal therefore has to come from a check of the target's own
// mode.
TEST_F(shared_folder, a_read_only_target_is_refused_as_cp_refuses_it)
{
    if (!have("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs setpriv";
    write_bytes("ro.cpi", old_content);
    ASSERT_EQ(::chown("ro.cpi", nobody, nobody), 0);
    ASSERT_EQ(::chmod("ro.cpi", 0444), 0);
    // Run as nobody because root may write to a file whatever its mode.
    const child_result result = run_through("/usr/bin/setpriv", as_nobody(), {"-s", "5x3", "in.rgb", "ro.cpi"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "rgbconv: ro.cpi: Permission denied; ro.cpi is unchanged\n");
    EXPECT_EQ(read_bytes("ro.cpi"), old_content);
}

TEST_F(shared_folder, a_replaced_file_keeps_its_owner_mode_acl_and_attributes)
{
    write_bytes("kept.cpi", old_content);
    ASSERT_EQ(::chown("kept.cpi", nobody, nobody), 0);
    ASSERT_EQ(::chmod("kept.cpi", 0640), 0);
    // An access ACL: user::rw-, user nobody rw-, group::r--, mask rw-, other::---,
    // each entry a 16-bit tag, 16-bit permissions and a 32-bit id, after version 2.
    const auto entry = [](unsigned tag, unsigned perm, std::uint32_t id) {
        // Low byte first: entry(0x02, 6, nobody) gives 02 00 06 00 fe ff 00 00, as 65534 is
        // 0xfffe.
        return bytes{static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
                     static_cast<unsigned char>(perm), 0,
                     static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                     static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    };
    bytes acl = {2, 0, 0, 0};
    // The kernel wants the entries in this order of tags. ~0u fills the id of those that name no
    // particular user or group.
    for (const bytes& e : {entry(0x01, 6, ~0u), entry(0x02, 6, nobody), entry(0x04, 4, ~0u), entry(0x10, 6, ~0u),
                           entry(0x20, 0, ~0u)})
        acl.insert(acl.end(), e.begin(), e.end());
    // A file system without ACLs or user attributes makes these calls fail. That is remembered
    // rather than asserted, so owner and mode are still checked there.
    const bool has_acl = ::setxattr("kept.cpi", "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const bool has_attribute = ::setxattr("kept.cpi", "user.origin", "scanner", 7, 0) == 0;
    struct stat before {};
    // Read after the ACL is set, because setting it changes the mode: the group bits then show the
    // mask, so 0640 becomes 0660.
    ASSERT_EQ(::stat("kept.cpi", &before), 0);

    const child_result result = run({"-s", "5x3", "in.rgb", "kept.cpi"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_bytes("kept.cpi"), layout_files(layout::cpi, picture, 5, 3)[0]);
    struct stat after {};
    ASSERT_EQ(::stat("kept.cpi", &after), 0);
    // A new file made by root would belong to root, so these ids show that the owner and group
    // were carried over.
    EXPECT_EQ(after.st_uid, nobody);
    EXPECT_EQ(after.st_gid, nobody);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << "never wider than it was";
    char value[256];
    if (has_acl) {
        const ssize_t size = ::getxattr("kept.cpi", "system.posix_acl_access", value, sizeof value);
        ASSERT_GT(size, 0);
        EXPECT_EQ(bytes(value, value + size), acl);
    }
    if (has_attribute) {
        const ssize_t size = ::getxattr("kept.cpi", "user.origin", value, sizeof value);
        // getxattr returns -1 on failure. Taking 0 instead gives an empty string and a failed
        // comparison, where the cast of -1 would ask for an enormous length.
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "scanner");
    }
    // Comes last so that a file system lacking one of the two still goes through every check it
    // can support.
    if (!has_acl || !has_attribute)
        GTEST_SKIP() << "this file system keeps no ACL or no user attribute; owner and mode were checked";
}

TEST_F(shared_folder, a_named_temporary_is_removed_when_a_signal_ends_the_program)
{
    if (!have("/usr/bin/strace"))
        GTEST_SKIP() << "needs strace";
    // Without unnamed files (strace fails the open that makes one), the temporary has a
    // name while the conversion writes. First find which open that is.
    write_bytes("big.rgb", test_picture(4096, 4096));
    write_bytes("big.cpi", old_content);
    const std::vector<std::string> conversion = {"-s", "4096x4096", "big.rgb", "big.cpi"};
    // Kept outside the test's folder, so the log does not appear among the files there.
    const fs::path log = directory() / "../strace.log";
    run_through("/usr/bin/strace", {"-o", log.string(), leaks_unchecked, "-e", "trace=openat"}, conversion);
    // Opens are counted from 1, as strace's when= counts them: if the seventh openat line has
    // O_TMPFILE, unnamed becomes 7. This relies on the second run making the same opens in the
    // same order.
    int opens = 0, unnamed = 0;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("openat(")) {
            ++opens;
            if (line.find("O_TMPFILE") != std::string::npos)
                unnamed = opens;
        }
    fs::remove(log);
    // The run that was only being counted has replaced big.cpi, so the old content is put back for
    // the run that matters.
    write_bytes("big.cpi", old_content);
    if (unnamed == 0)
        GTEST_SKIP() << "this file system makes no unnamed files";

    child_options options;
    options.directory = directory();
    // Only the open found above fails, with the error a file system without unnamed files would
    // give. Each pwrite64 is held back 20000 microseconds, which keeps the temporary in the folder
    // long enough to be seen.
    options.arguments = {"-o", "/dev/null", leaks_unchecked, "-e", "trace=openat,pwrite64",
                         "-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamed),
                         "-e", "inject=pwrite64:delay_enter=20000", RGBCONV_BINARY};
    options.arguments.insert(options.arguments.end(), conversion.begin(), conversion.end());
    child_process strace("/usr/bin/strace", options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls until the temporary's name appears. The deadline stops the loop if it never does, and
    // the assertion after it then reports that.
    while (no_temporary_left() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_FALSE(no_temporary_left()) << "the named temporary was never seen";
    // SIGTERM: a shell that starts a program in the background leaves SIGINT ignored,
    // and the handler is the same for SIGINT, SIGHUP and SIGQUIT.
    const pid_t converting = traced_child(strace.pid());
    // The signal must go to the conversion and not to strace. A pid of -1 would make kill signal
    // every process root may reach, so the test stops here first.
    ASSERT_GT(converting, 0);
    ::kill(converting, SIGTERM);
    // strace ends itself with the signal that ended the program it traced, so its own status shows
    // how the conversion ended.
    EXPECT_EQ(strace.finish().exit_status, -1) << "ended by the signal";
    EXPECT_EQ(read_bytes("big.cpi"), old_content);
    EXPECT_TRUE(no_temporary_left());
}

// Names and words as typed, with control bytes: each message is one line, and no byte
// of it is a control character.
TEST_F(shared_folder, control_bytes_in_names_and_words_are_shown_escaped)
{
    // The expected text is quoted as a shell would accept it: ordinary parts in '...' and each
    // control byte as an escape in $'...'. The doubled backslashes stand for one printed
    // backslash, so byte 1b must come out as the four characters \033.
    const struct {
        std::vector<std::string> arguments;
        std::string input;  // for the menu
        std::string err;
    } cases[] = {
        {{"a\x1b[2Jb.rgb", "x.cpi", "-s", "4x3"}, "", "rgbconv: 'a'$'\\033''[2Jb.rgb': No such file or directory\n"},
        {{"in.rgb", "two\nlines.cpx", "-s", "4x3"}, "",
         "rgbconv: 'two'$'\\n''lines.cpx': the extension names no layout; use .rgb, .r .g .b, .cpi, .cli, "
         ".bmp, .ppm, .png, .pgm or .pam\nTry 'rgbconv --help'.\n"},
        {{"-s", "5x3", "in.rgb", "no/sub\ndir.cpi"}, "",
         "rgbconv: 'no/sub'$'\\n''dir.cpi': No such file or directory; 'no/sub'$'\\n''dir.cpi' was not created\n"},
        {{"-\x07"}, "", "rgbconv: unknown option '-'$'\\a'\nTry 'rgbconv --help'.\n"},
        {{}, "2 a\x1b]0;pwned\x07" "b 4 3\n0\n", "rgbconv: 'a'$'\\033'']0;pwned'$'\\a''b.rgb': No such file or directory\n"},
        {{}, "\x1b[31m\n0\n", "rgbconv: $'\\033''[31m' is not a number: choose one from 0 to 8\n"},
    };
    for (const auto& c : cases) {
        const child_result result = run(c.arguments, c.input);
        // The comparison is exact, so a control byte let through raw fails it, as would a second
        // copy of the message.
        EXPECT_EQ(result.err, c.err);
    }
}

// Wrong usage exits with 2, unlike a refused or failed conversion, which exits with 1 in the cases
// above.
TEST_F(shared_folder, a_second_size_and_an_operand_of_help_are_usage_errors)
{
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-s", "5x3", "-s", "3x5", "in.rgb", "o.cpi"}, "rgbconv: the size is given twice; give -s once\n"},
        {{"--version", "extra"}, "rgbconv: --version takes no file; 'extra' is one too many\n"},
        {{"--help", "in.rgb"}, "rgbconv: --help takes no file; 'in.rgb' is one too many\n"},
    };
    for (const auto& c : cases) {
        const child_result result = run(c.arguments);
        EXPECT_EQ(result.exit_status, 2);
        // The hint is the same for each case, so the table holds just the first line.
        EXPECT_EQ(result.err, c.err + "Try 'rgbconv --help'.\n");
        // Nothing on standard output means that the extra operand stopped --help and --version
        // before they printed their text.
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace rgbconv::test
