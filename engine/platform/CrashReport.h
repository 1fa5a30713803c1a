#pragma once
// A crash of the game says where it happened: on a fatal signal the stack goes to stderr before the
// process dies as it would have. A crash seen once in a test run is then a report, not a guess.

namespace engine {

/// Installs the handlers once (later calls do nothing). Does nothing where the platform has no signals,
/// and under AddressSanitizer.
void installCrashReport();

/// What the game is doing, printed with the stack (say "scene Level1Scene"). The text is copied; kept
/// short, it is cut at 127 characters. Safe to call every frame.
void setCrashContext(const char* text);

} // namespace engine
