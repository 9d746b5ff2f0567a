#pragma once
// What rgbconv says, and where. Standard output carries the menu's texts, or what the
// command line was asked for, exactly; standard error carries every reason and
// warning, one line each, "rgbconv: NAME: reason", names shown as shown_name() shows
// them.

#include <ostream>
#include <string>
#include <string_view>

#include "formats/result.hpp"

namespace rgbconv {

// "pic.cpi: No space left on device; pic.cpi is unchanged", or the reason alone when
// no file failed.
std::string failure_text(const failure& failed);

class reporter {
public:
    reporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // Writes `text` on standard output as it is.
    void say(std::string_view text) const { out_ << text; }

    // Writes "rgbconv: " and the line on standard error, after flushing standard
    // output, so that at a terminal the line follows the text it explains.
    void explain(const std::string& line) const;
    void explain(const failure& failed) const { explain(failure_text(failed)); }

    // Lines already said elsewhere ("rgbconv: ...\n" each), passed on to standard error.
    void say_on_error(const std::string& lines) const;

    // The reason, and how to learn the command line's usage.
    void usage_error(const std::string& reason) const;

    // Flushes standard output: whether all that was said reached it. If not, says so
    // on standard error.
    bool output_written() const;

    // Shows what was said so far: a prompt before its answer is read.
    void show() const { out_.flush(); }

private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace rgbconv
