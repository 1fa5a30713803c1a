/*
 * Keeps one process-wide set of physics settings and forwards queries to the world of the active
 * scene. A settings change is stored in the shared copy first and then pushed to the live worlds,
 * while a world created later reads the same copy in its constructor. The layer matrix is loaded
 * on first use, so code that edits it calls layerMatrix() beforehand. Queries check their numbers,
 * look up the active world and return false or an empty list when either is unusable; PhysicsWorld
 * does the actual work.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Finite.h"
#include "engine/physics/detail/WorldRegistry.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include "engine/core/JsonLimits.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace engine {

namespace {

using Matrix = std::array<std::uint32_t, 32>;

// `loaded` concerns the layer matrix alone; the other fields are usable from construction. Until
// it is set, `layers` is all zero bits, which would read as no layer touching any other, so the
// rows must be reached through layerMatrix().
struct Settings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    bool loaded = false;
    Matrix layers{};
};

Settings& settings() {
    static Settings s;
    return s;
}

Matrix allTouch() {
    Matrix m;
    m.fill(0xFFFFFFFFu);
    return m;
}

// Sets `loaded` before reading, so a missing or malformed file is not read again on later calls.
// resetSettings() is what permits another attempt.
void loadLayers(Settings& s) {
    s.layers = allTouch();
    s.loaded = true;
    std::string error;
    // No settings file means every layer touches every other.
    const auto text = AssetStore::main().readText("physics.json", error);
    if (!text) return;
    const std::string problem = Physics::parseLayerMatrix(*text, s.layers);
    if (!problem.empty()) {
        Log::error("assets/physics.json: " + problem);
        s.layers = allTouch();
    }
}

// A cast may reach to infinity, but not from or along a non-finite vector, nor over NaN metres.
bool castIsFinite(Vector3 origin, Vector3 direction, float maxDistance) {
    return detail::finite(origin) && detail::finite(direction) && !std::isnan(maxDistance);
}

// Null when no scene is active; callers turn that into an empty result.
PhysicsWorld* activeWorld() {
    Scene* scene = SceneManager::instance().activeScene();
    return scene ? &scene->system<PhysicsWorld>() : nullptr;
}

} // namespace

// Builds the result in a local matrix and writes `out` only once the whole text is accepted, so an
// error leaves the caller's matrix as it was. An empty object is valid and lets every pair of
// layers touch.
std::string Physics::parseLayerMatrix(const std::string& text, Matrix& out) {
    nlohmann::json json;
    std::string why;
    if (!parseJsonLimited(text, json, why)) return why;
    if (!json.is_object()) return "expected an object";
    Matrix m = allTouch();
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != "ignore") return it.key() + ": unknown field";
        if (!it.value().is_array()) return "ignore: expected an array of layer pairs";
        for (std::size_t i = 0; i < it.value().size(); ++i) {
            const nlohmann::json& pair = it.value()[i];
            // The integer test comes first because get() throws on a value such as a string. The
            // range is tested as long long, before narrowing to int, so 4294967296 is refused
            // rather than wrapping to 0.
            auto layer = [](const nlohmann::json& v) {
                return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 31;
            };
            if (!pair.is_array() || pair.size() != 2 || !layer(pair[0]) || !layer(pair[1]))
                return "ignore[" + std::to_string(i) + "]: expected two layer numbers from 0 to 31";
            const int a = pair[0].get<int>(), b = pair[1].get<int>();
            // Both rows change so that the matrix stays symmetric: [8, 9] clears bit 9 of row 8
            // (0xFFFFFDFF) and bit 8 of row 9 (0xFFFFFEFF). A pair such as [8, 8] stops a layer
            // from touching itself.
            m[static_cast<std::size_t>(a)] &= ~(1u << b);
            m[static_cast<std::size_t>(b)] &= ~(1u << a);
        }
    }
    out = m;
    return {};
}

const Matrix& Physics::layerMatrix() {
    Settings& s = settings();
    if (!s.loaded) loadLayers(s);
    return s.layers;
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    GW_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32,
              "Physics::ignoreLayerCollision(): layers run from 0 to 31");
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    // Called for its side effect: the file must be loaded before the edit, or the first later load
    // would overwrite it.
    layerMatrix();
    Matrix& m = settings().layers;
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (ignore) {
        m[ua] &= ~(1u << b);
        m[ub] &= ~(1u << a);
    } else {
        m[ua] |= 1u << b;
        m[ub] |= 1u << a;
    }
    for (PhysicsWorld* w : detail::liveWorlds())
        w->setLayerMatrix(m);
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    // Unknown layers count as not ignored. The test also keeps the shift below 32, past which it
    // would be undefined.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return !((layerMatrix()[static_cast<std::size_t>(a)] >> b) & 1u);
}

Vector3 Physics::gravity() {
    return settings().gravity;
}

void Physics::setGravity(Vector3 g) {
    GW_ASSERT(detail::finite(g), "Physics::setGravity(): the gravity is not finite");
    if (!detail::finite(g)) return;
    settings().gravity = g;
    for (PhysicsWorld* w : detail::liveWorlds())
        w->setGravity(g);
}

bool Physics::queriesHitTriggers() {
    return settings().queriesHitTriggers;
}
void Physics::setQueriesHitTriggers(bool hit) {
    settings().queriesHitTriggers = hit;
}

void Physics::resetSettings() {
    // The fresh value has `loaded` false, so the layerMatrix() call that follows reads the file
    // again before the worlds are updated.
    settings() = Settings{};
    const Matrix& m = layerMatrix();
    for (PhysicsWorld* w : detail::liveWorlds()) {
        w->setGravity(settings().gravity);
        w->setLayerMatrix(m);
    }
}

void Physics::syncTransforms() {
    if (PhysicsWorld* w = activeWorld()) w->syncTransforms();
}

bool Physics::raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // The result is kept so that bad input is still turned away below when the assertion does not
    // stop the program. `hit` is written only on success.
    const bool ok = castIsFinite(origin, direction, maxDistance);
    GW_ASSERT(ok, "Physics::raycast(): the origin, direction or distance is not finite");
    PhysicsWorld* w = activeWorld();
    if (!w || !ok) return false;
    auto found = w->raycast(origin, direction, maxDistance, layerMask, triggers);
    if (!found) return false;
    hit = *found;
    return true;
}

bool Physics::raycast(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    const bool ok = castIsFinite(origin, direction, maxDistance);
    GW_ASSERT(ok, "Physics::raycastAll(): the origin, direction or distance is not finite");
    PhysicsWorld* w = ok ? activeWorld() : nullptr;
    return w ? w->raycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

bool Physics::sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // The radius has to be finite, unlike the distance, which may be +infinity.
    const bool ok = castIsFinite(origin, direction, maxDistance) && detail::finite(radius);
    GW_ASSERT(ok, "Physics::sphereCast(): the origin, radius, direction or distance is not finite");
    PhysicsWorld* w = activeWorld();
    if (!w || !ok) return false;
    auto found = w->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
    if (!found) return false;
    hit = *found;
    return true;
}

std::vector<Collider*> Physics::overlapSphere(Vector3 centre, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    const bool ok = detail::finite(centre) && detail::finite(radius);
    GW_ASSERT(ok, "Physics::overlapSphere(): the centre or radius is not finite");
    PhysicsWorld* w = ok ? activeWorld() : nullptr;
    return w ? w->overlapSphere(centre, radius, layerMask, triggers) : std::vector<Collider*>{};
}

std::vector<Penetration> Physics::penetrations(const Collider& collider, float minDepth) {
    PhysicsWorld* w = activeWorld();
    return w ? w->penetrations(collider, minDepth) : std::vector<Penetration>{};
}

std::vector<Penetration> Physics::boxPenetrations(Vector3 centre, Vector3 halfExtents, Quaternion rotation,
                                                  std::uint32_t layerMask, float minDepth) {
    // The squared length must exceed 1e-12, a length of about 1e-6, because a quaternion close to
    // zero describes no rotation. An infinite `minDepth` passes; NaN does not.
    const bool ok = detail::finite(centre) && detail::finite(halfExtents) && detail::finite(rotation) &&
                    glm::dot(rotation, rotation) > 1e-12f && !std::isnan(minDepth);
    GW_ASSERT(ok, "Physics::boxPenetrations(): the centre, size, rotation or depth is not finite");
    PhysicsWorld* w = ok ? activeWorld() : nullptr;
    return w ? w->boxPenetrations(centre, halfExtents, rotation, layerMask, minDepth)
             : std::vector<Penetration>{};
}

// With no active world, `min` and `max` keep the caller's values.
bool Physics::bounds(const Collider& collider, Vector3& min, Vector3& max) {
    PhysicsWorld* w = activeWorld();
    return w && w->bounds(collider, min, max);
}

} // namespace engine
