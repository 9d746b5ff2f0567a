#pragma once
// A shell command line run in the test's directory, where "rgbconv" is the program
// under test; for the tests of the built program (RGBCONV_BINARY).

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.hpp"

namespace rgbconv::test {

inline child_result shell(const std::string& command)
{
    child_options options;
    options.arguments = {"-c", "rgbconv() { \"" RGBCONV_BINARY "\" \"$@\"; }; " + command};
    options.timeout = std::chrono::seconds(30);
    const child_result result = run_program("/bin/sh", "", options);
    EXPECT_FALSE(result.timed_out) << command;
    return result;
}

}  // namespace rgbconv::test
