#pragma once
// -t LAYOUT: many files converted in one call, some at a time, each in a process of
// its own, so that their temporaries, signals and failures stay apart.

#include <functional>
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

}  // namespace rgbconv
