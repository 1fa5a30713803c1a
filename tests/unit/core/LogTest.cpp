#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

using engine::Log;
using engine::LogLevel;

// Debug lines (saves, loads, set-up traces) stay off the terminal unless asked for; every line still
// reaches the buffer the runner's dump drains.
TEST(Log, DebugLinesReachTheTerminalOnlyWhenVerbose) {
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    Log::setEcho(true);
    Log::clear();
    Log::debug("Saving");
    Log::info("Opening URL: x");
    Log::warning("careful");
    Log::setVerbose(true);
    Log::debug("Loading");
    Log::setVerbose(false);
    Log::setEcho(false);
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(), "Opening URL: x\nwarning: careful\ndebug: Loading\n");
    const auto lines = Log::drain();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, LogLevel::Debug);
    EXPECT_EQ(lines[0].text, "Saving");
    EXPECT_EQ(lines[3].text, "Loading");
}

} // namespace
