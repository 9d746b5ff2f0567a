/*
 * Words a failure for standard error and writes lines there, flushing both streams so that the
 * output keeps its order.
 */
#include "reasons.hpp"

#include "formats/quoting.hpp"

namespace rgbconv {

std::string failure_text(const failure& failed)
{
    return failed.file.empty() ? failed.reason : shown_name(failed.file) + ": " + failed.reason;
}

void explain(std::ostream& out, std::ostream& err, const std::string& line)
{
    out.flush();
    err << "rgbconv: " << line << "\n";
    err.flush();
}

}  // namespace rgbconv
