#include "reasons.hpp"

namespace rgbconv {

std::string printable(const std::string& name)
{
    std::string shown;
    for (const char ch : name)
        shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    return shown;
}

std::string failure_text(const failure& failed)
{
    return failed.file.empty() ? failed.reason : printable(failed.file) + ": " + failed.reason;
}

void explain(std::ostream& out, std::ostream& err, const std::string& line)
{
    out.flush();
    err << "rgbconv: " << line << "\n";
    err.flush();
}

}  // namespace rgbconv
