#include "engine/platform/CrashReport.h"

// Under AddressSanitizer its own report, which says more, stays in charge.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__) && !defined(__SANITIZE_ADDRESS__)
#define GW_CRASH_REPORT 1
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#endif

namespace engine {

#if GW_CRASH_REPORT
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
char g_context[128] = {};
std::atomic<bool> g_installed{false};
// The signal being reported; a second fault while the report runs (walking a smashed stack can) sees it.
volatile sig_atomic_t g_reporting = 0;
// The handler may run on an overflowed stack: it gets one of its own.
alignas(16) char g_altStack[64 * 1024];

void put(const char* text) {
    const size_t n = std::strlen(text);
    if (write(STDERR_FILENO, text, n) < 0) return;
}

// Signal numbers are small and positive.
void putNumber(int value) {
    char digits[12];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    auto v = static_cast<unsigned>(value);
    do {
        digits[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && i > 0);
    put(digits + i);
}

// Only async-signal-safe calls here: write, backtrace (its first call, made at install time, loads
// libgcc so that it need not allocate now), signal, sigprocmask, raise and _exit.
void onFatalSignal(int sig) {
    if (const int first = g_reporting) {
        // The report itself faulted: end by the first signal, whose default action SA_RESETHAND put back.
        put("gatewalker: the stack could not be read\n");
        signal(first, SIG_DFL);
        sigset_t pending;
        sigemptyset(&pending);
        sigaddset(&pending, first);
        raise(first);
        sigprocmask(SIG_UNBLOCK, &pending, nullptr);
        _exit(128 + first);
    }
    g_reporting = sig;
    put("gatewalker: fatal signal ");
    putNumber(sig);
    put(" (");
    put(sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
    put(")");
    if (g_context[0]) {
        put(" in ");
        put(g_context);
    }
    put("\ngatewalker: stack (addr2line -f -C -e <binary> <offset> names the lines):\n");
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    // SA_RESETHAND put the default action back: the process ends by the same signal, core and all.
    raise(sig);
}

} // namespace

void installCrashReport() {
    if (g_installed.exchange(true)) return;
    void* warm[1];
    backtrace(warm, 1);
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

void setCrashContext(const char* text) {
    // Written between frames, read only by the handler: at worst it prints a half-updated line.
    std::strncpy(g_context, text ? text : "", sizeof g_context - 1);
    g_context[sizeof g_context - 1] = '\0';
}

#else

void installCrashReport() {}
void setCrashContext(const char*) {}

#endif

} // namespace engine
