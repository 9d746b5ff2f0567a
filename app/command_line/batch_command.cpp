#include "batch_command.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "command_line.hpp"
#include "formats/files/unique_fd.hpp"

namespace rgbconv {

namespace {

// A file's conversion running in a child process, and what it has said so far.
struct job {
    pid_t pid = -1;
    unique_fd said;  // the child's standard error lines
    std::string lines;
    int status = exit_success;
    bool done = false;
};

// Starts `convert_one` on `file` in a child that writes its lines to a pipe; false when
// the system refuses a pipe or a process.
bool start(job& j, const std::string& file,
           const std::function<int(const reporter& io, const std::string& file)>& convert_one)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    j.pid = ::fork();
    if (j.pid < 0) {
        ::close(ends[0]), ::close(ends[1]);
        return false;
    }
    if (j.pid == 0) {
        ::close(ends[0]);
        std::ostringstream out, err;
        const int status = convert_one(reporter(out, err), file);
        const std::string text = err.str();
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t put = ::write(ends[1], text.data() + at, text.size() - at);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            at += static_cast<std::size_t>(put);
        }
        ::_exit(status == exit_success ? 0 : 1);
    }
    ::close(ends[1]);
    j.said = unique_fd(ends[0]);
    return true;
}

// Reads what the running jobs say until one of them ends.
void wait_for_one(std::vector<job*>& running)
{
    for (;;) {
        std::vector<pollfd> watched;
        for (job* j : running)
            watched.push_back({j->said.get(), POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return;
        for (std::size_t i = 0; i < running.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            job& j = *running[i];
            char buffer[4096];
            const ssize_t got = ::read(j.said.get(), buffer, sizeof buffer);
            if (got > 0) {
                j.lines.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // The child closed its end: it has ended, or is about to.
            int status = 0;
            while (::waitpid(j.pid, &status, 0) < 0 && errno == EINTR) {
            }
            j.status = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? exit_success : exit_failure;
            if (WIFSIGNALED(status))
                j.lines += "rgbconv: the conversion ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
            j.done = true;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace

int run_batch(const reporter& io, const std::vector<std::string>& files, unsigned jobs,
              const std::function<int(const reporter& io, const std::string& file)>& convert_one)
{
    bool any_failed = false;
    if (jobs <= 1 || files.size() <= 1) {
        for (const std::string& file : files)
            any_failed = convert_one(io, file) != exit_success || any_failed;
        return any_failed ? exit_failure : exit_success;
    }
    std::vector<job> all(files.size());
    std::vector<job*> running;
    std::size_t next = 0, shown = 0;
    while (shown < files.size()) {
        while (next < files.size() && running.size() < jobs) {
            if (!start(all[next], files[next], convert_one)) {
                // No process to spare: this one converts here, as with -j 1.
                std::ostringstream out, err;
                all[next].status = convert_one(reporter(out, err), files[next]);
                all[next].lines = err.str();
                all[next].done = true;
            } else {
                running.push_back(&all[next]);
            }
            ++next;
        }
        // The lines of the files done, in order, as far as the first that is not.
        while (shown < files.size() && all[shown].done) {
            io.say_on_error(all[shown].lines);
            any_failed = all[shown].status != exit_success || any_failed;
            ++shown;
        }
        if (!running.empty())
            wait_for_one(running);
    }
    return any_failed ? exit_failure : exit_success;
}

}  // namespace rgbconv
