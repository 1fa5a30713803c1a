// Scene files: any text is either built or refused with an error naming the file; nothing else.
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    engine::SceneBuilder builder(engine::AssetStore::main(), "fuzz.json", "Fuzz");
    std::unique_ptr<engine::Scene> scene;
    if (builder.begin(std::string(fuzz::text(data, size)))) scene = builder.finish();
    if (!scene && builder.error().rfind("fuzz.json: ", 0) != 0)
        fuzz::violated("an error that does not name the file");
    scene.reset();
    engine::Log::clear();
    return 0;
}
