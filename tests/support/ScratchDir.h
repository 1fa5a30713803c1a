#pragma once
// Scratch folders of tests. Runs of one test binary may share the temporary folder (two ctest runs of a
// build, a repeat beside a full run), so every name carries the process id as well as the test's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace testing_support {

/// The path "<temp>/gw_<what>_<pid>_<suite>_<test>" for the running test (nothing is made or removed).
inline std::filesystem::path scratchPath(const std::string& what) {
    std::string name = "gw_" + what + "_" + std::to_string(::getpid());
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_'; // parameterised names hold slashes
    return std::filesystem::path(::testing::TempDir()) / name;
}

} // namespace testing_support
