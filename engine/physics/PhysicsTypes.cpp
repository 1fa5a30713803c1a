/*
 * Makes the physics types known to the engine by name and loads surface materials from JSON.
 * registerPhysicsTypes() registers the enums first, then touches each component type so that it
 * joins the registry, and finally installs the material loader and a dump section. The loader runs
 * later, when a material is requested: it reads the text, takes out the name, and lets the
 * reflected field table fill in the rest. The dump callback likewise looks up the active scene
 * each time it runs, not at registration.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include "engine/core/JsonLimits.h"

#include <nlohmann/json.hpp>

namespace engine {

GW_DEFINE_TYPE(PhysicMaterial)

void PhysicMaterial::reflect(TypeBuilder<PhysicMaterial>& b) {
    // These strings are the keys used in material files, so renaming one here stops existing files
    // from matching. The asset's name is not in this table, which is why the loader handles it
    // separately.
    b.field("dynamicFriction", &PhysicMaterial::dynamicFriction)
        .field("staticFriction", &PhysicMaterial::staticFriction)
        .field("bounciness", &PhysicMaterial::bounciness)
        .field("frictionCombine", &PhysicMaterial::frictionCombine)
        .field("bounceCombine", &PhysicMaterial::bounceCombine);
}

namespace {

// A physics material file: its fields by name, and an optional "name" (else the file's stem).
std::shared_ptr<Asset> loadPhysicMaterial(AssetStore& store, const std::string& path, std::string& error) {
    // Each failure returns null with the reason in `error`, so a half-filled material never
    // reaches the caller.
    auto text = store.readText(path, error);
    if (!text) return nullptr;
    nlohmann::json json;
    if (!parseJsonLimited(*text, json, error)) return nullptr;
    if (!json.is_object()) {
        error = "expected a JSON object";
        return nullptr;
    }
    // Starts from the defaults in the class, so a file that lists only "bounciness" can leave the
    // friction values at 0.6.
    auto material = std::make_shared<PhysicMaterial>();
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) {
            error = "name: expected a string";
            return nullptr;
        }
        material->setName(it->get<std::string>());
        // Removed once used, because the remaining object goes to readGroup() and "name" is not
        // one of the reflected fields.
        json.erase(it);
    } else {
        // "physics/Ice.json" has its last slash at index 7, giving "Ice.json", and cutting at the
        // last dot leaves "Ice". Only the last extension goes, so "Ice.v2.json" becomes "Ice.v2".
        // A path without a slash is used from its start.
        const auto slash = path.find_last_of('/');
        std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (const auto dot = stem.find_last_of('.'); dot != std::string::npos) stem.resize(dot);
        material->setName(stem);
    }
    // The context carries the reader's error text back; it is copied to `error` on failure.
    ReadContext ctx;
    ctx.fieldPath = "PhysicMaterial";
    if (!readGroup(typeOf<PhysicMaterial>(), material.get(), json, ctx, false)) {
        error = ctx.error;
        return nullptr;
    }
    return material;
}

} // namespace

// The flag is set before any work, so repeated calls return at once and nothing is registered
// twice.
void registerPhysicsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerEnum<ForceMode>({{"Force", ForceMode::Force},
                             {"Acceleration", ForceMode::Acceleration},
                             {"Impulse", ForceMode::Impulse},
                             {"VelocityChange", ForceMode::VelocityChange}});
    registerEnum<CollisionDetectionMode>(
        {{"Discrete", CollisionDetectionMode::Discrete},
         {"Continuous", CollisionDetectionMode::Continuous},
         {"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic},
         {"ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative}});
    registerEnum<RigidbodyInterpolation>({{"None", RigidbodyInterpolation::None},
                                          {"Interpolate", RigidbodyInterpolation::Interpolate},
                                          {"Extrapolate", RigidbodyInterpolation::Extrapolate}});
    // Registered as flags rather than as a plain enum because constraints can be combined, such as
    // freezing position on X together with rotation on Y.
    registerFlags<RigidbodyConstraints>({{"None", RigidbodyConstraints::None},
                                         {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                         {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                         {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                         {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                         {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                         {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                         {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                         {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                         {"FreezeAll", RigidbodyConstraints::FreezeAll}});
    registerEnum<PhysicMaterialCombine>({{"Average", PhysicMaterialCombine::Average},
                                         {"Multiply", PhysicMaterialCombine::Multiply},
                                         {"Minimum", PhysicMaterialCombine::Minimum},
                                         {"Maximum", PhysicMaterialCombine::Maximum}});
    registerFlags<CollisionFlags>({{"None", CollisionFlags::None},
                                   {"Sides", CollisionFlags::Sides},
                                   {"Above", CollisionFlags::Above},
                                   {"Below", CollisionFlags::Below}});
    registerEnum<QueryTriggerInteraction>({{"UseGlobal", QueryTriggerInteraction::UseGlobal},
                                           {"Ignore", QueryTriggerInteraction::Ignore},
                                           {"Collide", QueryTriggerInteraction::Collide}});
    // Types join the registry on first use; scene files find them by name from here on.
    typeOf<Collider>();
    typeOf<BoxCollider>();
    typeOf<SphereCollider>();
    typeOf<CapsuleCollider>();
    typeOf<MeshCollider>();
    typeOf<RigidBody>();
    typeOf<CharacterController>();
    typeOf<PhysicMaterial>();
    AssetStore::registerLoader<PhysicMaterial>(loadPhysicMaterial);
    // The callback captures nothing and asks for the scene, world and gravity when the dump is
    // taken, so it stays valid across scene changes.
    registerDumpSection("physics", [] {
        Scene* scene = SceneManager::instance().activeScene();
        // findSystem() is used with a null check so that a scene without a physics world reports
        // an empty collider list. Gravity is still reported then, as it belongs to the shared
        // settings.
        PhysicsWorld* world = scene ? scene->findSystem<PhysicsWorld>() : nullptr;
        nlohmann::json out = nlohmann::json::object();
        const Vector3 g = Physics::gravity();
        out["gravity"] = {g.x, g.y, g.z};
        out["colliders"] = world ? world->debugDump() : nlohmann::json::array();
        return out;
    });
}

} // namespace engine
