#include "batch_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>

#include "command_line.hpp"
#include "formats/files/unique_fd.hpp"
#include "formats/quoting.hpp"

namespace rgbconv {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal that came while the children ran, written by its handler to a pipe that the
// wait watches, so that no signal is lost between a check and a wait.
int signal_pipe[2] = {-1, -1};

extern "C" void tell_of_signal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t put = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// While children run, an ending signal is caught; afterwards its old handling is back.
class signals_passed_on {
public:
    signals_passed_on()
    {
        if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction caught {};
        caught.sa_handler = tell_of_signal;
        sigemptyset(&caught.sa_mask);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &caught, &previous_[i]);
        catching_ = true;
    }
    ~signals_passed_on()
    {
        if (!catching_)
            return;
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &previous_[i], nullptr);
        ::close(signal_pipe[0]), ::close(signal_pipe[1]);
        signal_pipe[0] = signal_pipe[1] = -1;
    }
    signals_passed_on(const signals_passed_on&) = delete;
    signals_passed_on& operator=(const signals_passed_on&) = delete;

    // The signal that came, or 0.
    int arrived() const
    {
        unsigned char byte = 0;
        return catching_ && ::read(signal_pipe[0], &byte, 1) == 1 ? byte : 0;
    }
    int fd() const { return catching_ ? signal_pipe[0] : -1; }

    // In a child: the default handling back, and the parent's death a SIGTERM.
    static void in_child(pid_t parent)
    {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        for (const int signal : ending_signals)
            ::sigaction(signal, &plain, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)  // the parent ended before the call
            ::raise(SIGTERM);
    }

private:
    struct sigaction previous_[std::size(ending_signals)] {};
    bool catching_ = false;
};

// A file's conversion running in a child process, and what it has said so far.
struct job {
    std::string file;
    pid_t pid = -1;
    unique_fd said;  // the child's standard error lines
    std::string lines;
    int status = exit_success;
    bool done = false;
};

// Starts `convert_one` on the job's file in a child that writes its lines to a pipe;
// false when the system refuses a pipe or a process.
bool start(job& j, const std::function<int(const reporter& io, const std::string& file)>& convert_one)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = ::getpid();
    j.pid = ::fork();
    if (j.pid < 0) {
        ::close(ends[0]), ::close(ends[1]);
        return false;
    }
    if (j.pid == 0) {
        signals_passed_on::in_child(parent);
        ::close(ends[0]);
        std::ostringstream out, err;
        const int status = convert_one(reporter(out, err), j.file);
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

// The child of a job whose pipe has closed: it has ended, or is about to.
void reap(job& j)
{
    int status = 0;
    while (::waitpid(j.pid, &status, 0) < 0 && errno == EINTR) {
    }
    j.status = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? exit_success : exit_failure;
    if (WIFSIGNALED(status))
        j.lines += "rgbconv: " + shown_name(j.file) + ": the conversion ended by signal " +
                   std::to_string(WTERMSIG(status)) + "\n";
    j.done = true;
}

// Reads what the running jobs say until one of them ends, or a signal comes: then the
// signal's number.
int wait_for_one(std::vector<job*>& running, const signals_passed_on& signals)
{
    for (;;) {
        std::vector<pollfd> watched;
        for (job* j : running)
            watched.push_back({j->said.get(), POLLIN, 0});
        watched.push_back({signals.fd(), POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return 0;
        if (const int signal = signals.arrived())
            return signal;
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
            reap(j);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            return 0;
        }
    }
}

// Passes the signal on to every running child and waits for them; their lines are said.
void end_by_signal(const reporter& io, std::vector<job*>& running, int signal)
{
    for (job* j : running)
        ::kill(j->pid, signal);
    for (job* j : running) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(j->said.get(), buffer, sizeof buffer)) != 0;)
            if (got > 0)
                j->lines.append(buffer, static_cast<std::size_t>(got));
            else if (errno != EINTR)
                break;
        reap(*j);
        io.say_on_error(j->lines);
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
    int signal = 0;
    {
        const signals_passed_on signals;
        while (shown < files.size() && signal == 0) {
            while (next < files.size() && running.size() < jobs) {
                all[next].file = files[next];
                if (!start(all[next], convert_one)) {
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
                signal = wait_for_one(running, signals);
        }
        if (signal != 0)
            end_by_signal(io, running, signal);
    }
    if (signal != 0)
        ::raise(signal);  // the old handling is back: the program ends as the signal ends it
    return any_failed ? exit_failure : exit_success;
}

}  // namespace rgbconv
