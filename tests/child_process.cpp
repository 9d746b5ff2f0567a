/*
 * Runs a program as a child process with pipes on its standard input, output and error, and
 * collects what it writes. The constructor starts it and fixes one deadline that all later reading
 * shares. A test may alternate write and read_until, both outputs being gathered by pump, and then
 * calls finish to get the result. A child that was never finished is killed and reaped by the
 * destructor.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace rgbconv::test {

namespace {

// The -1 makes a second close harmless and tells pump that the stream has ended.
void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

child_process::child_process(const std::string& program, const child_options& options)
    : deadline_(std::chrono::steady_clock::now() + options.timeout)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the spare pipe ends out of the program; the copies dup2 makes on 0 to 2
    // do not inherit it. Otherwise the child would hold the write end of its own input and never
    // see it end.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        // The test ignores SIGPIPE (below), and an ignored signal survives exec: give the
        // child the default, so that a writer upstream of a pipe's early reader ends
        // quietly, as it does in a user's shell.
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(options.directory.c_str()) != 0)
            ::_exit(126);
        // Set after the fork, so the limits bind the child alone, and they survive exec.
        if (options.address_space_limit) {
            const rlimit limit{*options.address_space_limit, *options.address_space_limit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(126);
        }
        if (options.file_size_limit) {
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    in_fd_ = in_pipe[1];
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    ::signal(SIGPIPE, SIG_IGN);  // a child that ends early must not end the test
}

child_process::~child_process()
{
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void child_process::write(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(in_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // With SIGPIPE ignored, writing to a closed pipe returns an error instead of ending the
        // test.
        if (n <= 0)
            return;  // the child has closed its input
        done += static_cast<std::size_t>(n);
    }
}

void child_process::close_input()
{
    close_fd(in_fd_);
}

bool child_process::pump(bool until_text, const std::string& text)
{
    while (out_fd_ >= 0 || err_fd_ >= 0) {
        // Looked for only at the very end of the output so far, and before polling, so text that
        // an earlier call collected counts too.
        if (until_text && result_.out.size() >= text.size() &&
            result_.out.compare(result_.out.size() - text.size(), text.size(), text) == 0)
            return true;
        // Worked out anew each round, so a child that keeps writing cannot push the deadline back.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result_.timed_out = true;
            return false;
        }
        // poll skips a negative descriptor and leaves its revents 0, so a closed stream needs no
        // special case.
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0)
                close_fd(i == 0 ? out_fd_ : err_fd_);
            else
                (i == 0 ? result_.out : result_.err).append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Both streams have ended: that is success when draining, but failure when the awaited text
    // never came.
    return !until_text;
}

bool child_process::read_until(const std::string& text)
{
    return pump(true, text);
}

// The order matters: closing the input lets a child that reads to the end finish, and draining
// before waitpid keeps it from blocking on a full pipe. After a timeout it is killed, or the wait
// might not return.
child_result child_process::finish()
{
    close_input();
    pump(false, {});
    if (result_.timed_out)
        ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Already reaped, so the destructor must not signal this number again.
    pid_ = -1;
    // A child ended by a signal, the kill above included, reports -1.
    result_.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
}

child_result run_program(const std::string& program, const std::string& input, const child_options& options)
{
    child_process child(program, options);
    child.write(input);  // inputs are small: they fit the pipe whatever the child does
    return child.finish();
}

}  // namespace rgbconv::test
