#pragma once
// -t's outputs before any file is converted: the folder of -o, and the files that would
// write one output.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reporter.hpp"

namespace rgbconv {

// The files whose outputs (`outputs_of`) no other file writes too: of two or more that
// would write one output, none is kept, and one line names them all.
std::vector<std::string> files_with_outputs_apart(
    const reporter& io, const std::vector<std::string>& files,
    const std::function<std::vector<std::string>(const std::string& file)>& outputs_of);

// The folder of -o, made where it is missing, with the folders above it, as
// `install -d` makes them; the reason where it cannot be.
std::optional<std::string> made_folder(const std::string& folder);

}  // namespace rgbconv
