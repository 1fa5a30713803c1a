#pragma once
#include <string>

namespace engine {

/// Where saved files outlive the process. On desktop and phones that is the file system itself and
/// nothing here does anything. In a browser the folder is a copy in memory of the page's IndexedDB
/// storage: read in once at start (asynchronously: wait for ready()) and written back after every save,
/// so that progress survives a reload and a closed tab. Main thread only.
class PersistentStorage {
public:
    /// Starts bringing `folder` in from the browser's storage (made if missing).
    static void mount(const std::string& folder);
    /// True once the mounted folder holds what was stored (at once where there is no browser).
    static bool ready();
    /// Writes the mounted folder back to the browser's storage; a flush asked for while one runs
    /// follows it, so the last save is always the one stored.
    static void flush();
};

} // namespace engine
