#include "formats/files/freed_behind.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

#include "formats/files/unique_fd.hpp"

namespace rgbconv {

namespace {

// Below this the freeing costs less than starting a process (0.3 to 3 ms).
constexpr std::int64_t worth_a_process = std::int64_t{16} << 20;

// The holders started, each waited for once it has ended, when the next one starts, so
// that a long session of the menu leaves no finished process behind it but the last.
std::vector<pid_t> holders;

void wait_for_ended_holders()
{
    std::erase_if(holders, [](pid_t holder) { return ::waitpid(holder, nullptr, WNOHANG) != 0; });
}

// Starts /bin/cat holding `file` as its descriptor 3 and reading `until` as its standard
// input, its output on /dev/null, its signals as a new program's: it ends once the last
// writer of `until` closes it. The process's id, or -1.
pid_t start_holder(int file, int until)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool ready = posix_spawn_file_actions_adddup2(&actions, until, 0) == 0 &&
                       posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                       posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
                       posix_spawn_file_actions_adddup2(&actions, file, 3) == 0 &&
                       posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                       posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                       posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    char program[] = "cat";
    char* arguments[] = {program, nullptr};
    char* environment[] = {nullptr};
    pid_t holder = -1;
    if (!ready || posix_spawn(&holder, "/bin/cat", &actions, &attributes, arguments, environment) != 0)
        holder = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return holder;
}

}  // namespace

bool remove_freed_behind(int folder, const std::string& name)
{
    // Opened above the standard streams and 3, so that the holder's copy is a new one.
    unique_fd held(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    unique_fd reading_end, writing_end;
    if (held.get() >= 0 && held.get() <= 3)
        held = unique_fd(::fcntl(held.get(), F_DUPFD_CLOEXEC, 4));
    if (held.get() >= 0 && ::fstat(held.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
        status.st_size >= worth_a_process) {
        int until[2];
        if (::pipe2(until, O_CLOEXEC) == 0) {
            reading_end = unique_fd(until[0]);
            writing_end = unique_fd(until[1]);
            wait_for_ended_holders();
            if (const pid_t holder = start_holder(held.get(), reading_end.get()); holder > 0)
                holders.push_back(holder);
        }
    }
    const int removed = ::unlinkat(folder, name.c_str(), 0);
    const int error = errno;
    held.close();
    writing_end.close();  // the holder ends now, and its copy of the file is the last
    errno = error;
    return removed == 0;
}

}  // namespace rgbconv
