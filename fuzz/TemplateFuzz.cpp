// Template files: built into a scratch scene or refused, and a refused one leaves nothing behind.
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    engine::Scene into("Templates");
    std::string error;
    engine::GameObject* top = engine::buildTemplate(engine::AssetStore::main(), "fuzz.json",
                                                    std::string(fuzz::text(data, size)), into, error);
    if (!top && !into.objects().empty()) fuzz::violated("a refused template left objects behind");
    if (top) {
        // Copying is what a scene does with a template: it must take every value the file gave.
        engine::Scene copies("Copies");
        engine::instantiate(*top, copies, nullptr, nullptr);
    }
    engine::Log::clear();
    return 0;
}
