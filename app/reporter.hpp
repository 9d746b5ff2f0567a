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
    void say(std::string_view text) const;

    // Writes "rgbconv: " and the line on standard error, after flushing standard
    // output, so that at a terminal the line follows the text it explains.
    void explain(const std::string& line) const;
    void explain(const failure& failed) const { explain(failure_text(failed)); }

    // Lines already said elsewhere ("rgbconv: ...\n" each), passed on to standard error.
    void say_on_error(const std::string& lines) const;

    // The reason, and how to learn the command line's usage.
    void usage_error(const std::string& reason) const;

    // Flushes standard output: whether all that was said reached it. If not, says so
    // on standard error: "standard output: it could not be written", or with
    // `in_system_words` the system's reason where it gave one, as a conversion to
    // standard output says it ("standard output: Broken pipe").
    bool output_written(bool in_system_words = false) const;

    // Shows what was said so far: a prompt before its answer is read.
    void show() const;

private:
    // Writes to standard output, keeping errno as the first write that failed left it.
    template <class Write>
    void write_out(Write write) const;

    std::ostream& out_;
    std::ostream& err_;
    mutable int output_error_ = 0;  // errno of the first failed write, or 0
};

}  // namespace rgbconv
