#pragma once
#include <string>

namespace engine {

/// Handler for failed engine assertions (programmer errors). The default logs and aborts;
/// tests install one that fails the running test instead.
using AssertHandler = void (*)(const char* message, const char* file, int line);
/// Installs a handler (null: the default) and returns the one it replaces.
AssertHandler setAssertHandler(AssertHandler handler);
[[noreturn]] void assertFailed(const char* message, const char* file, int line);
void reportAssert(const std::string& message, const char* file, int line);

} // namespace engine

/// Checks a programmer error; the message reads "Class::function(): what is wrong".
#define GW_ASSERT(cond, message)                                                                             \
    do {                                                                                                     \
        if (!(cond)) ::engine::reportAssert((message), __FILE__, __LINE__);                                  \
    } while (false)
