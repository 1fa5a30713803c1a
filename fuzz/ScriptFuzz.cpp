// Runner scripts: read or refused with a reason; every action read is applied to a small running scene,
// and fails with a reason or runs.
#include "FuzzSupport.h"

#include "app/Script.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    std::string error;
    auto script = app::parseScript(fuzz::text(data, size), "fuzz.json", error);
    if (!script) {
        if (error.empty()) fuzz::violated("a refused script without a reason");
        return 0;
    }
    engine::SceneManager& scenes = engine::SceneManager::instance();
    engine::Runtime& runtime = engine::Runtime::instance();
    runtime.reset();
    if (!scenes.loadScene(GW_FUZZ_SCRIPT_SCENE, &error)) fuzz::violated("the script's scene does not load");
    int frames = 0;
    for (const app::ScriptAction& action : *script) {
        // Files and the end of the run are the runner's business, not the script's reading.
        if (action.kind == "screenshot" || action.kind == "quit") continue;
        std::string why;
        if (!app::applyAction(action, why)) {
            if (why.empty()) fuzz::violated("a failed action without a reason");
            break;
        }
        if (frames < 3) {
            runtime.frame(0.02f);
            ++frames;
        }
    }
    runtime.frame(0.02f);
    scenes.unloadAll();
    engine::Log::clear();
    return 0;
}
