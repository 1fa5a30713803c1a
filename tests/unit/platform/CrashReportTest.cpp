#include "engine/platform/CrashReport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// A crash names its signal and what the game was doing, shows a stack, and still ends the process by
// that signal (a core file and the parent's status stay as they were).
TEST(CrashReportDeathTest, AFatalSignalPrintsItsNameTheContextAndTheStackThenKills) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto crash = [] {
        engine::installCrashReport();
        engine::installCrashReport(); // twice is harmless
        engine::setCrashContext("frame 12 of scene Level3Scene");
        std::raise(SIGSEGV);
    };
    EXPECT_EXIT(crash(), testing::KilledBySignal(SIGSEGV),
                "fatal signal 11 \\(SEGV\\) in frame 12 of scene Level3Scene\n[^\n]*stack[^\n]*\n[^\n]*\\(\\+0x[0-9a-f]+\\)");

    const auto abort = [] {
        engine::installCrashReport();
        engine::setCrashContext(nullptr);
        std::abort();
    };
    EXPECT_EXIT(abort(), testing::KilledBySignal(SIGABRT), "fatal signal 6 \\(ABRT\\)\n");
}
#endif

} // namespace
