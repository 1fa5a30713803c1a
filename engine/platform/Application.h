#pragma once
#include <string_view>

namespace engine {

/// Services of the app as a whole: its version and identifier, the quit request that the frame loop
/// honours, and opening a web address in the platform's browser. Main thread only.
class Application {
public:
    /// The app's version text as the build declares it ("0.1.0"), the project version in CMake.
    static std::string_view version();
    /// The app identifier: "com.vantrelgames.gatewalker".
    static std::string_view identifier();

    /// Asks the app to end; the frame loop finishes the current frame and stops.
    static void quit();
    /// False where quit() cannot end the app (a page cannot close its tab).
    static bool canQuit();
    /// True once quit() was called (until resetQuit()).
    static bool quitRequested();
    /// Clears the quit request (tests, and runners that play several runs in one process).
    static void resetQuit();

    /// In a headless run openURL() only logs; nothing is handed to the platform.
    static void setHeadless(bool headless);
    /// True when set by setHeadless(true).
    static bool headless();

    /// Opens an http or https address in the platform's browser, with one log line naming the address
    /// ("Opening URL: <address>"). Any other scheme, or a malformed address, is refused with one log
    /// line and never reaches the platform; so does one with spaces, control or non-ASCII characters
    /// (percent-encode them). A platform that fails to open it adds a warning line. Returns true if the
    /// address was accepted and, outside a headless run, the platform took it.
    static bool openURL(std::string_view url);
};

} // namespace engine
