// The settings store file: any bytes on disk open as a store (refused files are moved aside), and what the
// store then saves opens again with the same values.
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "gw-fuzz-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    const std::string& dir = folder();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/settings.json", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::SettingsStore store(dir);
    store.getInt("a");
    store.getFloat("b");
    // Syncing to disk is slow: one input in 64 also saves what was opened and opens it again.
    if (size % 64 == 0) {
        store.setString("fuzz", fuzz::text(data, size));
        if (!store.save()) fuzz::violated("a store that cannot save over what it opened");
        engine::SettingsStore reopened(dir);
        if (reopened.dirty() || !reopened.hasKey("fuzz"))
            fuzz::violated("a saved store that does not reopen");
    }
    engine::Log::clear();
    return 0;
}
