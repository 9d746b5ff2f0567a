#pragma once
// -t LAYOUT: many files converted in one call, some at a time, each in a process of
// its own, so that their temporaries, signals and failures stay apart.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reporter.hpp"

namespace rgbconv {

// Converts each of `files` with `convert_one`, `jobs` at a time, going on after a
// failure; the lines each says on standard error come out together and in the files'
// order, whatever `jobs` is. Returns 1 if any failed, otherwise 0.
// A signal that ends a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) passes on to the
// children, which remove their temporaries; once they have ended, it ends this process.
int run_batch(const reporter& io, const std::vector<std::string>& files, unsigned jobs,
              const std::function<int(const reporter& io, const std::string& file)>& convert_one);

// The files whose outputs (`outputs_of`) no other file writes too: of two or more that
// would write one output, none is kept, and one line names them all.
std::vector<std::string> files_with_outputs_apart(
    const reporter& io, const std::vector<std::string>& files,
    const std::function<std::vector<std::string>(const std::string& file)>& outputs_of);

// The folder of -o, made where it is missing, with the folders above it, as
// `install -d` makes them; the reason where it cannot be.
std::optional<std::string> made_folder(const std::string& folder);

}  // namespace rgbconv
