/*
 * Sends text to two streams and remembers why standard output failed. Each write or flush of out_
 * goes through write_out, which records errno in output_error_ at the first failure;
 * output_written flushes once more and turns that record into a reason.
 */
#include "reporter.hpp"

#include <cerrno>
#include <cstring>

#include "formats/quoting.hpp"

namespace rgbconv {

std::string failure_text(const failure& failed)
{
    return failed.file.empty() ? failed.reason : shown_name(failed.file) + ": " + failed.reason;
}

template <class Write>
void reporter::write_out(Write write) const
{
    if (!out_) {
        write();  // does nothing: the stream has failed already
        return;
    }
    // Cleared first, so that a stream failing without setting errno leaves 0 and not an older
    // call's value.
    errno = 0;
    write();
    if (!out_)
        output_error_ = errno;
}

void reporter::say(std::string_view text) const
{
    write_out([&] { out_ << text; });
}

void reporter::show() const
{
    write_out([&] { out_.flush(); });
}

void reporter::explain(const std::string& line) const
{
    write_out([&] { out_.flush(); });
    err_ << "rgbconv: " << line << "\n";
    err_.flush();
}

void reporter::say_on_error(const std::string& lines) const
{
    if (lines.empty())
        return;
    write_out([&] { out_.flush(); });
    err_ << lines;
    err_.flush();
}

void reporter::usage_error(const std::string& reason) const
{
    explain(reason);
    err_ << "Try 'rgbconv --help'.\n";
    err_.flush();
}

bool reporter::output_written(bool in_system_words) const
{
    // Buffered text may fail only when flushed, so the stream's state is tested after this.
    write_out([&] { out_.flush(); });
    if (out_)
        return true;
    // A stream that is no file, such as a string's, fails with no errno.
    const bool has_words = in_system_words && output_error_ != 0;
    explain(std::string("standard output: ") + (has_words ? std::strerror(output_error_) : "it could not be written"));
    return false;
}

}  // namespace rgbconv
