/*
 * Plugs the render module into the engine's registries: asset loaders, enum names, component types
 * and checks for scene settings. registerRenderTypes() hands over the three loaders in the unnamed
 * namespace. Each loader returns the asset, or null with a message in error. Mesh and texture
 * paths either start with "builtin:" and name something made in code, or are resolved to a file by
 * the store.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelFile.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Primitives.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/Skybox.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/SceneFile.h"

#include "engine/core/JsonLimits.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr std::string_view kBuiltin = "builtin:";

// A path shorter than the prefix simply compares unequal, so no length check is needed. The match
// is case-sensitive.
bool isBuiltin(const std::string& path) {
    return path.compare(0, kBuiltin.size(), kBuiltin) == 0;
}

// The length test must come first: with a text shorter than the suffix the unsigned subtraction
// would wrap round and compare() would throw.
bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<Asset> loadMesh(AssetStore& store, const std::string& path, std::string& error) {
    if (isBuiltin(path)) {
        // The name is what follows the prefix's 8 characters: "builtin:cube" asks for "cube".
        if (auto mesh = primitives::builtin(std::string_view(path).substr(kBuiltin.size()))) return mesh;
        error = "no built-in mesh of that name (cube, plane, quad, sphere, cylinder, capsule, portal)";
        return nullptr;
    }
    // The extension is tested before the path is resolved, and by exact case, so "Cube.GLB" is
    // refused here.
    if (!endsWith(path, ".glb") && !endsWith(path, ".gltf")) {
        error = "meshes are built-in names (\"builtin:cube\") or glTF files (\"models/Cube.glb\", .gltf)";
        return nullptr;
    }
    auto file = store.resolve(path);
    if (!file) {
        error = "not a path inside the assets folder";
        return nullptr;
    }
    return loadModelFile(*file, store.root(), error);
}

std::shared_ptr<Asset> loadTexture(AssetStore& store, const std::string& path, std::string& error) {
    if (isBuiltin(path)) {
        if (auto texture = procedural::builtin(std::string_view(path).substr(kBuiltin.size())))
            return texture;
        error = "no built-in texture of that name (white, black, grey, checker, grid, noise, particle, disc, "
                "ring, frame)";
        return nullptr;
    }
    auto file = store.resolve(path);
    if (!file) {
        error = "not a path inside the assets folder";
        return nullptr;
    }
    // Texture::load() names the texture after the file; on failure its message is passed on as it
    // is.
    TextureResult result = Texture::load(file->string());
    if (!result.ok()) {
        error = result.error;
        return nullptr;
    }
    return result.texture;
}

std::shared_ptr<Asset> loadMaterial(AssetStore& store, const std::string& path, std::string& error) {
    auto text = store.readText(path, error);
    if (!text) return nullptr;
    nlohmann::json json;
    if (!parseJsonLimited(*text, json, error)) return nullptr;
    MaterialResult result = Material::fromJson(json, store, {});
    if (!result.ok()) {
        error = result.error;
        return nullptr;
    }
    // A material left without a name is called after its file: "materials/Wall.red.json" loses its
    // folder, then the last dot and what follows, leaving "Wall.red". A path with no slash is used
    // from its first character.
    if (result.material->name().empty()) {
        const auto slash = path.find_last_of('/');
        std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (const auto dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
        result.material->setName(stem);
    }
    return result.material;
}

} // namespace

void registerRenderTypes() {
    // Set before the work starts, so a nested or later call returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    AssetStore::registerLoader<Mesh>(loadMesh);
    AssetStore::registerLoader<Texture>(loadTexture);
    AssetStore::registerLoader<Material>(loadMaterial);
    registerEnum<CameraClearFlags>({{"Skybox", CameraClearFlags::Skybox},
                                    {"SolidColor", CameraClearFlags::SolidColor},
                                    {"Depth", CameraClearFlags::Depth},
                                    {"Nothing", CameraClearFlags::Nothing}});
    registerEnum<RenderingPath>({{"UsePlayerSettings", RenderingPath::UsePlayerSettings},
                                 {"VertexLit", RenderingPath::VertexLit},
                                 {"Forward", RenderingPath::Forward},
                                 {"DeferredLighting", RenderingPath::DeferredLighting},
                                 {"DeferredShading", RenderingPath::DeferredShading}});
    registerEnum<ShadowCastingMode>({{"Off", ShadowCastingMode::Off},
                                     {"On", ShadowCastingMode::On},
                                     {"TwoSided", ShadowCastingMode::TwoSided},
                                     {"ShadowsOnly", ShadowCastingMode::ShadowsOnly}});
    registerEnum<LightType>(
        {{"Spot", LightType::Spot}, {"Directional", LightType::Directional}, {"Point", LightType::Point}});
    registerEnum<LightShadows>(
        {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
    // Reflected types join the registry when first asked for; scene files find them by name after this.
    typeOf<MeshFilter>();
    typeOf<MeshRenderer>();
    typeOf<Camera>();
    typeOf<Skybox>();
    typeOf<Light>();
    typeOf<PostProcessVolume>();
    typeOf<ParticleEffect>();
    // Both keys share one check: an empty optional means the value is accepted, and a string says
    // what is wrong.
    for (const char* key : {"ambient", "groundAmbient"})
        SceneBuilder::registerSettingKey(key, [](const nlohmann::json& v) -> std::optional<std::string> {
            // The numbers are read only to validate them, and rgba is thrown away. The 3 passed
            // below is the least count, so [0.2, 0.3, 0.4] passes and a fourth number is optional.
            float rgba[4];
            ReadContext ctx;
            if (!detail::readFloats<4>(v, rgba, ctx, 3)) return "expected an array of 3 or 4 numbers";
            return std::nullopt;
        });
    SceneBuilder::registerSettingKey("skybox", [](const nlohmann::json& v) -> std::optional<std::string> {
        // Null is accepted without a look-up.
        if (v.is_null()) return std::nullopt;
        if (!v.is_string()) return "expected a material path";
        std::string error;
        // The check really loads the material through the main store, so a missing or malformed
        // file shows up here with its own message.
        if (!AssetStore::main().load<Material>(v.get<std::string>(), &error)) return error;
        return std::nullopt;
    });
}

} // namespace engine
