#include "app/BotReferee.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/player/Bullet.h"
#include "game/player/GameCanvas.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Room around the level's geometry: a launch may fly well above the highest wall, nothing goes far
// beside or below it (every drop has a fall-out volume over it).
constexpr float kSideMargin = 2.0f;
constexpr float kTopMargin = 30.0f;
// Moved further than this in one frame: a jump through a portal (or a respawn), m.
constexpr float kJumpDistance = 1.5f;
// Handed back within this many frames to where it came from: a crossing loop.
constexpr long kBounceFrames = 25;
// Frames a body may stay sunk deeper than kMaxSink after an impact.
constexpr int kSinkFrames = 4;
// A cube on a crossing layer that has moved less than this per frame for kRestFrames is resting in a
// portal's opening, half through it.
constexpr float kRestStep = 0.002f;
constexpr long kRestFrames = 150;
// Run-time objects (shots, bursts, crossing clones, dispensed cubes) on top of what the level loads.
constexpr std::size_t kExtraObjects = 400;
constexpr std::size_t kExtraCubes = 12;
constexpr int kPlaceableLayer = 8;
// A shot older than this is no longer what placed a portal (a projectile crosses a level in a second).
constexpr long kShotFrames = 150;
constexpr int kCrossingLayers[] = {12, 16};
constexpr int kPortalFrameLayers[] = {10, 17};

std::string vec(engine::Vector3 v) {
    return "(" + engine::formatPattern(v.x, "0.00") + ", " + engine::formatPattern(v.y, "0.00") + ", " +
           engine::formatPattern(v.z, "0.00") + ")";
}

bool isClone(const engine::GameObject& o) {
    return o.name().find("CloneTarnick") != std::string::npos;
}

bool isPortalPart(const engine::GameObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().name() == "Portals") return true;
    return false;
}

bool placeableSurface(const engine::GameObject& o) {
    const auto* renderer = o.getComponent<engine::MeshRenderer>();
    if (!renderer || !o.getComponent<engine::Collider>()) return false;
    for (const auto& m : renderer->sharedMaterials())
        if (m && m->name().find("WallsPlaceable") != std::string::npos) return true;
    return false;
}

bool onCrossingLayer(const engine::GameObject& o) {
    return std::find(std::begin(kCrossingLayers), std::end(kCrossingLayers), o.layer()) !=
           std::end(kCrossingLayers);
}

bool finite(engine::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

std::optional<std::string> BotReferee::check(long frame) {
    m_frame = frame;
    engine::Scene* scene = engine::SceneManager::instance().activeScene();
    if (auto bad = checkLog()) return bad;
    if (!scene) return std::nullopt;
    if (scene != m_scene) beginScene(*scene);
    if (auto bad = checkFinite(*scene)) return bad;
    if (scene->objects().size() > m_objects + kExtraObjects)
        return std::to_string(scene->objects().size()) + " objects, " + std::to_string(m_objects) +
               " at the start";
    if (!m_level) return std::nullopt;

    engine::GameObject* player = scene->findWithTag("Player");
    if (!player) return std::string("no player");
    if (auto bad = checkPlayer(*scene, *player)) return bad;
    if (auto bad = checkCubes(*scene)) return bad;
    if (auto bad = checkPortals(*scene, *player)) return bad;
    return std::nullopt;
}

void BotReferee::beginScene(engine::Scene& scene) {
    m_scene = &scene;
    m_level = false;
    m_playerKnown = false;
    m_jumpFrame = -1000;
    m_restingSince.clear();
    m_sinking.clear();
    m_lastCube.clear();
    m_seenBullets.clear();
    m_seenObjects.clear();
    m_linted = false;
    for (Shot& s : m_shots)
        s = {};
    for (PortalSeen& p : m_portals)
        p = {};
    m_objects = scene.objects().size();
    m_cubes = scene.findGameObjectsWithTag("Box").size();
    if (engine::GameObject* canvas = scene.find("GameCanvas"))
        m_level = canvas->getComponent<game::GameCanvas>() && scene.findWithTag("Player");
    // The level's bounds: every collider that does not move, fall-out volumes included; the portals wait
    // far outside until they are shot.
    bool any = false;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy() || isPortalPart(*o)) continue;
        for (auto* c : o->getComponents<engine::Collider>()) {
            if (c->attachedRigidbody() || dynamic_cast<engine::CharacterController*>(c)) continue;
            engine::Vector3 lo, hi;
            if (!engine::Physics::bounds(*c, lo, hi)) continue;
            m_min = any ? glm::min(m_min, lo) : lo;
            m_max = any ? glm::max(m_max, hi) : hi;
            any = true;
        }
    }
    m_min -= engine::Vector3(kSideMargin);
    m_max += engine::Vector3(kSideMargin, kTopMargin, kSideMargin);
    if (!any) m_level = false;
}

std::optional<std::string> BotReferee::checkLog() {
    const auto& lines = engine::Log::pending();
    if (lines.size() < m_logSeen) m_logSeen = 0; // a dump drained them
    for (; m_logSeen < lines.size(); ++m_logSeen)
        if (lines[m_logSeen].level == engine::LogLevel::Error)
            return "error in the log: " + lines[m_logSeen].text;
    return std::nullopt;
}

std::optional<std::string> BotReferee::findNonFinite(const nlohmann::json& value, std::string& path,
                                                     bool learn) {
    // The dump writes a non-finite float as null: a null where a number was, or beside numbers in an array.
    if (value.is_null()) {
        if (m_numbers.count(path)) return path;
        return std::nullopt;
    }
    if (value.is_number()) {
        if (learn) m_numbers.insert(path);
        return std::nullopt;
    }
    const std::size_t keep = path.size();
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            path += '.';
            path += it.key();
            auto bad = findNonFinite(it.value(), path, learn);
            if (bad) return bad;
            path.resize(keep);
        }
    } else if (value.is_array()) {
        bool numbers = false, nulls = false;
        for (const auto& v : value) {
            numbers = numbers || v.is_number();
            nulls = nulls || v.is_null();
        }
        if (numbers && nulls) return path;
        path += "[]";
        for (const auto& v : value) {
            auto bad = findNonFinite(v, path, learn);
            if (bad) return bad;
        }
        path.resize(keep);
    }
    return std::nullopt;
}

std::optional<std::string> BotReferee::checkFinite(engine::Scene& scene) {
    const nlohmann::json objects = engine::dumpObjects(scene);
    std::string path;
    for (const auto& o : objects) {
        const int id = o.value("id", 0);
        // Paths are per component type, so the first sight of an object teaches what its fields hold.
        const bool learn = m_seenObjects.insert(id).second;
        for (const char* key : {"position", "rotation", "localScale"}) {
            path = key;
            if (o.contains(key))
                if (auto bad = findNonFinite(o[key], path, learn))
                    return "non-finite " + *bad + " of '" + o.value("path", std::string()) + "'";
        }
        if (!o.contains("components")) continue;
        for (auto it = o["components"].begin(); it != o["components"].end(); ++it) {
            path = it.key();
            if (const size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
            if (auto bad = findNonFinite(it.value(), path, learn))
                return "non-finite " + *bad + " of '" + o.value("path", std::string()) + "'";
        }
    }
    return std::nullopt;
}

bool BotReferee::outside(engine::Vector3 p) const {
    return !finite(p) || p.x < m_min.x || p.y < m_min.y || p.z < m_min.z || p.x > m_max.x || p.y > m_max.y ||
           p.z > m_max.z;
}

std::optional<std::string> BotReferee::sunk(engine::GameObject& o, const char* what) {
    std::optional<std::string> deepest;
    float depth = 0.0f;
    for (auto* c : o.getComponents<engine::Collider>()) {
        if (c->isTrigger || !c->enabled()) continue;
        for (const engine::Penetration& p : engine::Physics::penetrations(*c, kMaxSink)) {
            engine::GameObject& other = p.other->gameObject();
            // Solid geometry: what does not move or moves by script; other bodies and clones give way.
            if (&other == &o || isClone(other) || dynamic_cast<engine::CharacterController*>(p.other))
                continue;
            if (engine::RigidBody* body = p.other->attachedRigidbody(); body && !body->isKinematic) continue;
            if (p.depth <= depth) continue;
            depth = p.depth;
            deepest = std::string(what) + " '" + engine::Scene::pathOf(o) + "' " +
                      engine::formatPattern(p.depth, "0.00") + " m inside '" + engine::Scene::pathOf(other) +
                      "' at " + vec(o.transform().position());
        }
    }
    // A body that lands fast sinks in for the step of its impact until the solver pushes it out.
    int& frames = m_sinking[o.instanceId()];
    frames = deepest ? frames + 1 : 0;
    if (frames <= kSinkFrames) return std::nullopt;
    return *deepest + " for " + std::to_string(frames) + " frames";
}

std::optional<std::string> BotReferee::checkPlayer(engine::Scene&, engine::GameObject& player) {
    const engine::Vector3 p = player.transform().position();
    if (outside(p)) return "the player left the level at " + vec(p);
    if (auto bad = sunk(player, "the player")) return bad;
    if (m_playerKnown && glm::distance(p, m_lastPlayer) > kJumpDistance) {
        if (m_frame - m_jumpFrame <= kBounceFrames && glm::distance(p, m_jumpFrom) < kJumpDistance)
            return "the player was handed back through a portal " + std::to_string(m_frame - m_jumpFrame) +
                   " frames after crossing it, at " + vec(p);
        m_jumpFrame = m_frame;
        m_jumpFrom = m_lastPlayer;
    }
    m_lastPlayer = p;
    m_playerKnown = true;
    return std::nullopt;
}

std::optional<std::string> BotReferee::checkCubes(engine::Scene& scene) {
    const auto cubes = scene.findGameObjectsWithTag("Box");
    if (cubes.size() > m_cubes + kExtraCubes)
        return std::to_string(cubes.size()) + " cubes, " + std::to_string(m_cubes) + " at the start";
    for (engine::GameObject* cube : cubes) {
        const engine::Vector3 p = cube->transform().position();
        if (outside(p)) return "cube '" + engine::Scene::pathOf(*cube) + "' left the level at " + vec(p);
        if (isClone(*cube)) continue;
        if (auto bad = sunk(*cube, "cube")) return bad;
        const int id = cube->instanceId();
        auto last = m_lastCube.find(id);
        const bool still = last != m_lastCube.end() && glm::distance(p, last->second) < kRestStep;
        m_lastCube[id] = p;
        // A held cube is frozen where the player carries it: still, but not at rest.
        const auto* body = cube->getComponent<engine::RigidBody>();
        const bool held = body && body->constraints == engine::RigidbodyConstraints::FreezeAll;
        if (!still || held || !onCrossingLayer(*cube)) {
            m_restingSince.erase(id);
            continue;
        }
        auto since = m_restingSince.emplace(id, m_frame).first;
        if (m_frame - since->second >= kRestFrames)
            return "cube '" + engine::Scene::pathOf(*cube) + "' rests half through a portal at " + vec(p);
    }
    return std::nullopt;
}

std::optional<std::string> BotReferee::checkPortals(engine::Scene& scene, engine::GameObject& player) {
    if (!m_linted && (m_linted = true))
        for (const auto& o : scene.objects())
            if (placeableSurface(*o) && o->activeInHierarchy() && o->layer() != kPlaceableLayer)
                return "'" + engine::Scene::pathOf(*o) + "' takes portals but is on layer " +
                       std::to_string(o->layer()) + ", not " + std::to_string(kPlaceableLayer);
    // Where each shot left from: the camera when its projectile appeared.
    engine::Camera* cam = engine::Camera::main();
    for (const auto& o : scene.objects()) {
        auto* bullet = o->getComponent<game::Bullet>();
        if (!bullet || !cam || !m_seenBullets.insert(o->instanceId()).second) continue;
        Shot& s = m_shots[bullet->type == game::Bullet::BulletType::Portal1 ? 0 : 1];
        s = {m_frame, cam->transform().position(), player.layer(), onCrossingLayer(player)};
    }
    static const char* const kNames[] = {"Portal1", "Portal2"};
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* portal = scene.find(kNames[i]);
        if (!portal) continue;
        const engine::Vector3 at = portal->transform().position();
        PortalSeen& seen = m_portals[i];
        // A portal put out of the way (two portals that touch remove each other) was not placed.
        const bool moved = seen.known && glm::distance(at, seen.position) > 0.05f && !outside(at);
        seen = {true, at};
        Shot& s = m_shots[i];
        if (!moved) continue;
        // Only a fresh shot seen leaving tells where a placement was shot from; one fired half through a
        // portal leaves from beyond it.
        const bool fresh = s.frame >= 0 && m_frame - s.frame <= kShotFrames && !s.crossing;
        const Shot shot = s;
        s = {};
        if (!fresh) continue;
        // It faces out of its wall, towards where it was shot from.
        const engine::Vector3 out = -portal->transform().forward();
        if (glm::dot(out, shot.from - at) <= 0.0f)
            return std::string(kNames[i]) + " at " + vec(at) + " faces away from its shot, fired at " +
                   vec(shot.from);
        // Nothing solid stands between the shot and where the portal landed, as the shooter's layer sees it.
        std::uint32_t mask = engine::Physics::layerMatrix()[static_cast<std::size_t>(shot.layer)];
        for (int l : kPortalFrameLayers)
            mask &= ~(1u << l);
        const engine::Vector3 to = at - shot.from;
        const float length = glm::length(to) - 0.3f;
        if (length <= 0.0f) continue;
        for (const engine::RaycastHit& hit : engine::Physics::raycastAll(
                 shot.from, to, length, mask, engine::QueryTriggerInteraction::Ignore)) {
            // Bodies may have moved in since, and the shooter stands around its own camera.
            if (!hit.collider || hit.collider->attachedRigidbody() ||
                dynamic_cast<engine::CharacterController*>(hit.collider))
                continue;
            return std::string(kNames[i]) + " landed at " + vec(at) + ", behind '" +
                   engine::Scene::pathOf(hit.collider->gameObject()) + "' as seen from its shot at " +
                   vec(shot.from);
        }
    }
    return std::nullopt;
}

} // namespace app
