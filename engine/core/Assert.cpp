/*
 * Sends a failed check to the installed handler, after which the caller carries on, or else to the
 * log and abort().
 */
#include "engine/core/Assert.h"

#include "engine/core/Log.h"

#include <cstdlib>

namespace engine {
namespace {
AssertHandler g_handler = nullptr;
}

AssertHandler setAssertHandler(AssertHandler handler) {
    const AssertHandler previous = g_handler;
    g_handler = handler;
    return previous;
}

void assertFailed(const char* message, const char* file, int line) {
    Log::error(std::string("assertion failed: ") + message + " (" + file + ":" + std::to_string(line) + ")");
    std::abort();
}

void reportAssert(const std::string& message, const char* file, int line) {
    if (g_handler) {
        // If the handler returns, the code after GW_ASSERT runs, so callers such as parsePattern()
        // return on their own.
        g_handler(message.c_str(), file, line);
        return;
    }
    assertFailed(message.c_str(), file, line);
}

} // namespace engine
