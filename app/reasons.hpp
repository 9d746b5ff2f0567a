#pragma once
// The lines on standard error: "rgbconv: NAME: reason", one for each failure or warning.

#include <ostream>
#include <string>

#include "formats/failure.hpp"

namespace rgbconv {

// "pic.cpi: No space left on device; pic.cpi is unchanged", or the reason alone when
// no file failed; the name shown as shown_name() shows it.
std::string failure_text(const failure& failed);

// Writes "rgbconv: " and the line on `err`, after flushing `out`, so that at a terminal
// the line follows the message it explains.
void explain(std::ostream& out, std::ostream& err, const std::string& line);

}  // namespace rgbconv
