#include "reporter.hpp"

#include "formats/quoting.hpp"

namespace rgbconv {

std::string failure_text(const failure& failed)
{
    return failed.file.empty() ? failed.reason : shown_name(failed.file) + ": " + failed.reason;
}

void reporter::explain(const std::string& line) const
{
    out_.flush();
    err_ << "rgbconv: " << line << "\n";
    err_.flush();
}

void reporter::say_on_error(const std::string& lines) const
{
    if (lines.empty())
        return;
    out_.flush();
    err_ << lines;
    err_.flush();
}

void reporter::usage_error(const std::string& reason) const
{
    explain(reason);
    err_ << "Try 'rgbconv --help'.\n";
    err_.flush();
}

bool reporter::output_written() const
{
    out_.flush();
    if (out_)
        return true;
    explain("standard output: it could not be written");
    return false;
}

}  // namespace rgbconv
