#include "engine/platform/CrashReport.h"

#include <gtest/gtest.h>

#include <csignal>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {
bool g_backtraceFaults = false;
}

// The report's stack walk, standing in for libc's: it faults on demand, as walking a smashed stack can.
extern "C" int backtrace(void** frames, int size) {
    using Real = int (*)(void**, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "backtrace"));
    if (g_backtraceFaults) std::raise(SIGSEGV);
    return real ? real(frames, size) : 0;
}
#endif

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
                "fatal signal 11 \\(SEGV\\) in frame 12 of scene "
                "Level3Scene\n[^\n]*stack[^\n]*\n[^\n]*\\(\\+0x[0-9a-f]+\\)");

    const auto abort = [] {
        engine::installCrashReport();
        engine::setCrashContext(nullptr);
        std::abort();
    };
    EXPECT_EXIT(abort(), testing::KilledBySignal(SIGABRT), "fatal signal 6 \\(ABRT\\)\n");
}

// A fault while the report reads the stack ends the report with a line that says so, and the process
// still dies by the first signal, not by the second.
TEST(CrashReportDeathTest, AFaultWhileReadingTheStackStillEndsByTheFirstSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto crash = [] {
        engine::installCrashReport();
        engine::setCrashContext("frame 57 of scene Level1Scene");
        g_backtraceFaults = true;
        std::abort();
    };
    EXPECT_EXIT(crash(), testing::KilledBySignal(SIGABRT),
                "fatal signal 6 \\(ABRT\\) in frame 57 of scene Level1Scene\n[^\n]*stack[^\n]*\n"
                "gatewalker: the stack could not be read\n");
}
#endif

} // namespace
