/*
 * Puts the process into a state where fuzz targets can run without display or sound, and gives
 * them one way to report a broken invariant.
 */
#include "FuzzSupport.h"

#include "app/Registration.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetStore.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    // The final 0 keeps a value the environment already has, so a caller can still choose another
    // driver.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Log::setEcho(false);
    engine::Application::setHeadless(true);
    engine::SettingsStore::configureInMemory();
    // The environment variable takes precedence over the folder compiled in.
    const char* assets = std::getenv("GW_ASSETS");
    const std::string root = assets ? assets : GW_FUZZ_ASSET_DIR;
    engine::AssetStore::setMainRoot(root);
    engine::Shader::setAssetsFolder(root);
    app::registerAllTypes();
}

void violated(const char* what) {
    std::fprintf(stderr, "fuzz: invariant violated: %s\n", what);
    std::abort();
}

} // namespace fuzz
