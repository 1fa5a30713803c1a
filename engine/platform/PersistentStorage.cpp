/*
 * Carries saved files between memory and the browser's IndexedDB. Under Emscripten, mount() starts
 * one asynchronous read, and flush() starts asynchronous writes once that read has ended; the
 * state they share sits in Module.gwStorage. In other builds mount() and flush() do nothing and
 * ready() is true at once.
 */
#include "engine/platform/PersistentStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

// IDBFS keeps the folder in memory and copies it to and from IndexedDB only when told (FS.syncfs).
// clang-format off
EM_JS(void, gw_storage_mount, (const char* folderText), {
    const folder = UTF8ToString(folderText);
    const storage = {ready: false, syncing: false, again: false, flushes: 0};
    Module.gwStorage = storage;
    try { FS.mkdirTree(folder); } catch (e) {}
    FS.mount(IDBFS, {}, folder);
    storage.flush = function() {
        // One sync runs at a time: three calls during a running write leave `again` set once, so a
        // single further write follows.
        if (storage.syncing) { storage.again = true; return; }
        storage.syncing = true;
        FS.syncfs(false, function(err) {
            storage.syncing = false;
            if (err) console.error("Storage: cannot write the saved files to the browser: " + err);
            else storage.flushes++;
            if (storage.again) { storage.again = false; storage.flush(); }
        });
    };
    storage.idle = function() { return !storage.syncing && !storage.again; };
    FS.syncfs(true, function(err) {
        if (err) console.error("Storage: cannot read the saved files from the browser: " + err);
        // Set after a failed read too, so waiting on ready() ends.
        storage.ready = true;
    });
});
EM_JS(int, gw_storage_ready, (), { return Module.gwStorage && Module.gwStorage.ready ? 1 : 0; });
// Ignored until the first read ends: syncing a folder not yet filled would overwrite the stored
// files.
EM_JS(void, gw_storage_flush, (), { if (Module.gwStorage && Module.gwStorage.ready) Module.gwStorage.flush(); });
// clang-format on

void PersistentStorage::mount(const std::string& folder) {
    gw_storage_mount(folder.c_str());
}

bool PersistentStorage::ready() {
    return gw_storage_ready() != 0;
}

void PersistentStorage::flush() {
    gw_storage_flush();
}

#else

void PersistentStorage::mount(const std::string&) {}
bool PersistentStorage::ready() {
    return true;
}
void PersistentStorage::flush() {}

#endif

} // namespace engine
