// Material files: made or refused with a message.
#include "FuzzSupport.h"

#include "engine/core/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/scene/AssetStore.h"

// Text that fails to parse ends the run early, so only parsed JSON reaches the material. Either
// outcome there is accepted, provided a refusal carries a message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUp();
    nlohmann::json json;
    std::string error;
    if (!engine::parseJsonLimited(fuzz::text(data, size), json, error)) return 0;
    engine::MaterialResult result = engine::Material::fromJson(json, engine::AssetStore::main(), "fuzz.json");
    if (!result.ok() && result.error.empty()) fuzz::violated("a refused material without a message");
    // One process handles many inputs, so this one's log entries are dropped.
    engine::Log::clear();
    return 0;
}
