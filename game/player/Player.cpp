#include "game/player/Player.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/Bullet.h"
#include "game/player/FirstPersonController.h"
#include "game/player/GameCanvas.h"
#include "game/portals/PortalManager.h"
#include "game/state/VantrelGames.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace game {

GW_DEFINE_TYPE(Player)
void Player::reflect(engine::TypeBuilder<Player>& b) {
    b.field("lmshoot", &Player::lmshoot)
        .field("bulletp1Template", &Player::bulletp1Template)
        .field("bulletp2Template", &Player::bulletp2Template)
        .field("shootaudio", &Player::shootaudio)
        .field("objectgrabbed", &Player::objectgrabbed)
        .field("cam", &Player::cam)
        .field("portalgun", &Player::portalgun)
        .field("bulletstart", &Player::bulletstart)
        .field("startpos", &Player::startpos)
        .field("startrot", &Player::startrot)
        .field("movev", &Player::movev)
        .field("timetochangemovev", &Player::timetochangemovev)
        .field("fpc", &Player::fpc)
        .method("ShootPortal", &Player::ShootPortal)
        .method("UpdateGun", &Player::UpdateGun);
}

namespace {

/// How far along `dir` a point must travel from `from` to be `clearance` outside the capsule; 0 when it
/// already is.
float capsuleExit(engine::Vector3 from, engine::Vector3 dir, engine::Vector3 centre, float halfSegment,
                  float clearance) {
    // The distance to an upright capsule is the distance to the nearest point of its vertical core
    // segment, and clamping the height difference finds that point. This relies on update keeping
    // the player unrotated.
    auto outside = [&](engine::Vector3 p) {
        const float y = std::clamp(p.y - centre.y, -halfSegment, halfSegment);
        const engine::Vector3 nearest = centre + engine::Vector3(0.0f, y, 0.0f);
        return glm::length(p - nearest) >= clearance;
    };
    constexpr float kStep = 0.01f;
    constexpr float kLongest = 3.0f;
    // Walks the path in 1 cm steps and takes the first clear point. Going level from the capsule's
    // centre with a clearance of 0.42, that is about 0.42 m.
    for (float t = 0.0f; t <= kLongest; t += kStep)
        if (outside(from + dir * t)) return t;
    // With no clear point within kLongest, the shot starts at the point it was given.
    return 0.0f;
}

/// Half the smallest side of the object's box collider, m (its scale included); 0 without one.
float halfSize(const engine::GameObject& o) {
    const auto* box = o.getComponent<engine::BoxCollider>();
    if (!box) return 0.0f;
    const engine::Vector3 size = glm::abs(box->size * o.transform().lossyScale());
    return 0.5f * std::min({size.x, size.y, size.z});
}

/// The live portal in whose opening `point` lies, or null: what is held goes through there, not into the
/// wall behind it.
const PortalManager* portalOpeningAt(engine::Vector3 point) {
    constexpr float kDepth = 0.25f;
    for (const PortalManager* surface : engine::findObjectsOfType<PortalManager>())
        if (surface->inOpening(point, kDepth)) return surface;
    return nullptr;
}

bool pastPlane(const PortalManager& surface, engine::Vector3 point) {
    const engine::Transform& t = surface.transform();
    return glm::dot(point - t.position(), t.forward()) > 0.0f;
}

/// What a cube let go collides with, less what moves: what stops a held cube.
std::uint32_t cubeSolids() {
    std::uint32_t solid =
        engine::Physics::layerMatrix()[static_cast<std::size_t>(Player::kReleasedCubeLayer)];
    for (int moving :
         {Player::kHeldLayer, PortalManager::kFirstCrossingLayer, PortalManager::kSecondCrossingLayer,
          Player::kProjectileLayer, PortalManager::kEnergyBallLayer})
        solid &= ~(1u << moving);
    return solid;
}

// Past the plane of the opening it goes through, a held cube comes out of the partner: how far along the
// view its centre can go, the part beyond the plane swept out of the partner against what stands there.
float throughReach(const PortalManager& opening, engine::Vector3 from, engine::Vector3 dir, float reach,
                   float half, float radius) {
    const engine::Transform& s = opening.transform();
    const engine::Vector3 n = s.forward();
    const float toPlane = glm::dot(s.position() - from, n);
    const float along = glm::dot(dir, n);
    float plane = 0.0f; // the eye already past it
    if (toPlane > 0.0f) {
        if (along <= 1e-4f) return reach;
        plane = toPlane / along;
    }
    if (reach <= plane) return reach;
    engine::Vector3 start = from + dir * plane, end = from + dir * reach;
    engine::Quaternion turn = engine::math::identity();
    if (!opening.throughPartner(start, turn) || !opening.throughPartner(end, turn)) return reach;
    const float length = glm::distance(start, end);
    if (length < 1e-4f) return reach;
    const engine::Vector3 out = (end - start) / length;
    // The partner's own wall is behind the start; a placeable floor beside it is met by the box below.
    const std::uint32_t mask = cubeSolids() & ~(1u << PortalManager::kPlaceableLayer);
    float free = length;
    engine::RaycastHit hit;
    if (engine::Physics::sphereCast(start, radius, out, hit, length, mask,
                                    engine::QueryTriggerInteraction::Ignore))
        free = std::min(free, hit.distance - (half - radius));
    if (engine::Physics::raycast(start, out, hit, length + half, mask,
                                 engine::QueryTriggerInteraction::Ignore))
        free = std::min(free, hit.distance - half);
    return plane + std::max(free, 0.0f);
}

} // namespace

// A surface takes a portal by its material, but only the placeable layer lets crossings through: a portal
// on a placeable-looking wall on another layer is one nothing can cross.
void Player::checkPlaceableLayers() {
    for (const engine::MeshRenderer* renderer : engine::findObjectsOfType<engine::MeshRenderer>(true)) {
        const engine::GameObject& o = renderer->gameObject();
        if (o.layer() == PortalManager::kPlaceableLayer) continue;
        const auto material = renderer->sharedMaterial();
        if (!material || material->name().find("WallsPlaceable") == std::string::npos) continue;
        const auto* collider = o.getComponent<engine::Collider>();
        if (!collider || collider->isTrigger) continue;
        engine::Log::warning(engine::Scene::pathOf(o) + ": a placeable surface (material '" +
                             material->name() + "') on layer " + std::to_string(o.layer()) + ", not " +
                             std::to_string(PortalManager::kPlaceableLayer) +
                             ": portals would open on it but nothing could cross them");
    }
}

void Player::start() {
    checkPlaceableLayers();
    cam = gameObject().getComponentInChildren<engine::Camera>();
    startpos = transform().position();
    startrot = transform().rotation();
    fpc = gameObject().getComponent<FirstPersonController>();
    UpdateGun();
}

void Player::launch(engine::Vector3 velocity) {
    if (timetochangemovev <= kLaunchCooldown) return;
    timetochangemovev = 0.0f;
    movev = velocity;
}

void Player::UpdateGun() {
    std::vector<engine::GameObject*> guns;
    for (int n = 0; n < kGunCount; ++n) {
        const std::string name = "PortalGun" + std::to_string(n);
        engine::GameObject* gun = VantrelGames::FindInActiveObjectByName(name);
        if (!gun)
            engine::Log::error("No object named '" + name + "' in the scene");
        else
            gun->setActive(false);
        guns.push_back(gun);
    }
    const int chosen = VantrelGames::ps.selectedgun;
    portalgun = chosen >= 0 && chosen < kGunCount ? guns[static_cast<std::size_t>(chosen)] : nullptr;
    if (!portalgun) return;
    portalgun->setActive(true);
    engine::Transform* muzzle = VantrelGames::FindDeepChild(&portalgun->transform(), "BulletStart");
    bulletstart = muzzle ? &muzzle->gameObject() : nullptr;
    if (!bulletstart) engine::Log::error("No object named 'BulletStart' below '" + portalgun->name() + "'");
}

void Player::update() {
    if (objectgrabbed && cam) {
        // A portal tracking it keeps its crossing layer: the held layer meets the wall behind the opening.
        if (!PortalManager::crossing(*objectgrabbed)) objectgrabbed->setLayer(kHeldLayer);
        if (!carry(*objectgrabbed, cam->transform()))
            if (auto* canvas = engine::findObjectOfType<GameCanvas>()) canvas->Grab();
    }

    if (cam && portalgun) {
        const engine::Transform& c = cam->transform();
        engine::RaycastHit hit;
        if (engine::Physics::raycast(c.position(), c.forward(), hit, kAimDistance, lmshoot.value,
                                     engine::QueryTriggerInteraction::Ignore) &&
            hit.distance > kAimNearest)
            portalgun->transform().lookAt(hit.point);
    }

    transform().setRotation(engine::math::identity());

    const float dt = engine::Time::deltaTime();
    timetochangemovev += dt;

    engine::CharacterController* controller = fpc ? fpc->m_CharacterController.get() : nullptr;
    if (controller && controller->isGrounded()) movev = engine::Vector3(0.0f);
    if (glm::dot(movev, movev) >= 1e-10f) {
        // The controller's own move keeps a fast launch from passing through a wall.
        if (controller && controller->enabled())
            controller->move(movev * dt);
        else
            transform().translate(movev * dt, engine::Space::World);
    }
}

// A held cube is carried, not simulated. Its centre goes no farther than this sweep: a ball as wide as the
// cube is swept from the camera towards the hold point, and stops where it meets something the cube would
// collide with once let go; a live portal's opening lets it through.
float Player::holdDistance(const engine::GameObject& cube, engine::Vector3 from, engine::Vector3 dir,
                           std::uint32_t& mask, const PortalManager*& opening) const {
    const float half = halfSize(cube);
    // The start ball must fit inside the player's capsule, or walls it touches would not stop it.
    const float radius = std::min(half, kHoldSweepRadius);
    const std::uint32_t solid = cubeSolids();
    opening = nullptr;

    float distance = kHoldDistance;
    auto limit = [&](bool swept, float reach) {
        for (std::uint32_t m = solid;;) {
            engine::RaycastHit hit;
            const bool found = swept ? engine::Physics::sphereCast(from, radius, dir, hit, reach, m,
                                                                   engine::QueryTriggerInteraction::Ignore)
                                     : engine::Physics::raycast(from, dir, hit, reach, m,
                                                                engine::QueryTriggerInteraction::Ignore);
            if (!found) return;
            const PortalManager* through =
                hit.collider && hit.collider->gameObject().layer() == PortalManager::kPlaceableLayer
                    ? portalOpeningAt(hit.point)
                    : nullptr;
            if (!through) {
                // The sweep ball is smaller than the cube: its face stops at the wall, not the ball's.
                distance = std::min(distance, hit.distance - (swept ? half - radius : half));
                return;
            }
            // Through the opening the placeable surfaces are no wall; anything else still is.
            m &= ~(1u << PortalManager::kPlaceableLayer);
            if (!opening) opening = through;
        }
    };
    limit(true, kHoldDistance);
    // The ray catches what the start ball already touches.
    limit(false, kHoldDistance + half);
    mask = opening ? solid & ~(1u << PortalManager::kPlaceableLayer) : solid;
    return std::max(distance, 0.0f);
}

// The sweep keeps the cube's centre on the camera's side of every wall, but the cube is a box turned with
// the view: its edges and corners reach past the swept ball into a floor looked at slantwise, a wall walked
// along, the player's own capsule. So where it would sit is tested with the box itself, pushed out of what
// it overlaps, and drawn nearer along the view when that finds no room. A cube with no room anywhere stays
// where it last had some (nothing moves it into a wall or into the player) until the player leaves it.
bool Player::carry(engine::GameObject& cube, const engine::Transform& camera) {
    const engine::Vector3 from = camera.position();
    const engine::Vector3 dir = camera.forward();
    const engine::Quaternion rotation = camera.rotation();
    engine::Transform& t = cube.transform();
    std::uint32_t mask = 0;
    const PortalManager* opening = nullptr;
    float reach = holdDistance(cube, from, dir, mask, opening);
    // With the eye already past a portal it is walking through, the view is out of the partner, and so is
    // the hold.
    if (!opening)
        for (const PortalManager* surface : engine::findObjectsOfType<PortalManager>())
            if (surface->cloneBeyond(gameObject(), from)) {
                opening = surface;
                break;
            }
    if (opening) {
        const float half = halfSize(cube);
        reach =
            std::min(reach, throughReach(*opening, from, dir, reach, half, std::min(half, kHoldSweepRadius)));
    }

    const auto* box = cube.getComponent<engine::BoxCollider>();
    if (!box) {
        t.setWorldPose(from + dir * reach, rotation);
        return true;
    }
    const engine::Vector3 scale = t.lossyScale();
    const engine::Vector3 half = 0.5f * glm::abs(box->size * scale);
    auto offset = [&](engine::Quaternion r) { return r * (box->center * scale); };

    // The player's capsule is kept a step's walk away: the controller moves before the cube is placed
    // again, and a cube touching the capsule would stop the player walking on behind it.
    const engine::CharacterController* self = fpc ? fpc->m_CharacterController.get() : nullptr;
    const float dt = engine::Time::deltaTime();
    const float gap = 2.0f * kHoldSlack + (self ? glm::length(self->velocity()) * dt : 0.0f);
    const engine::Vector3 flatForward = [&] {
        const engine::Vector3 f(dir.x, 0.0f, dir.z);
        return glm::dot(f, f) > 1e-6f ? glm::normalize(f) : engine::Vector3(0.0f, 0.0f, 1.0f);
    }();

    struct Push {
        engine::Vector3 normal;
        float depth;
    };
    // The deepest overlap of the box at `at`: with anything solid, or with the player's capsule widened by
    // the gap. Crossing clones and the player are no walls.
    auto deepest = [&](engine::Vector3 at) -> std::optional<Push> {
        std::optional<Push> worst;
        auto consider = [&](const engine::Penetration& p, bool capsule) {
            if (!p.other) return;
            const bool isSelf = p.other == self;
            if (isSelf != capsule) return;
            if (p.other->gameObject().name().find("CloneTarnick") != std::string::npos) return;
            engine::Vector3 n = p.normal;
            float depth = p.depth;
            if (capsule) {
                // Out of the capsule sideways: pushed down, the cube would only meet the floor again.
                engine::Vector3 side(n.x, 0.0f, n.z);
                const float along = glm::length(side);
                n = along > 0.2f ? side / along : flatForward;
                depth = depth / std::max(along, 0.2f);
            }
            if (!worst || depth > worst->depth) worst = Push{n, depth};
        };
        for (const engine::Penetration& p :
             engine::Physics::boxPenetrations(at, half, rotation, mask, kHoldSlack))
            consider(p, false);
        if (self)
            for (const engine::Penetration& p : engine::Physics::boxPenetrations(
                     at, half + engine::Vector3(gap), rotation, 1u << self->gameObject().layer(), 0.0f))
                consider(p, true);
        return worst;
    };
    // Pushes the box out of what it overlaps, deepest first; its centre must stay in view of the camera.
    auto settle = [&](engine::Vector3 at, engine::Vector3& out) {
        constexpr int kIterations = 6;
        constexpr float kBackoff = 0.002f;
        for (int i = 0; i <= kIterations; ++i) {
            const std::optional<Push> push = deepest(at);
            if (!push) {
                const engine::Vector3 toward = at - from;
                const float length = glm::length(toward);
                engine::RaycastHit hit;
                if (length > 1e-4f && engine::Physics::raycast(from, toward / length, hit, length, mask,
                                                               engine::QueryTriggerInteraction::Ignore))
                    return false;
                out = at;
                return true;
            }
            at += push->normal * (push->depth + kBackoff);
        }
        return false;
    };

    engine::Vector3 at;
    bool placed = false;
    for (float d = reach; !placed; d -= kHoldStep) {
        placed = settle(from + dir * std::max(d, kNearestHold), at);
        if (d <= kNearestHold) break;
    }
    if (placed) {
        m_carried = &cube;
        m_carriedAt = at;
        m_carriedRotation = rotation;
    } else if (m_carried != &cube) {
        // Grabbed where nothing near has room: it stays where it lay.
        m_carried = &cube;
        m_carriedAt = t.transformPoint(box->center);
        m_carriedRotation = t.rotation();
    }
    if (placed || glm::distance(m_carriedAt, from) <= kHoldBreakDistance) {
        engine::Vector3 position = m_carriedAt - offset(m_carriedRotation);
        engine::Quaternion turn = m_carriedRotation;
        // Wholly through the opening, its crossing over, it is carried out of the partner where the portal
        // handed it over: held on behind the wall, it would fall out of the level when let go there.
        if (opening && !PortalManager::crossing(cube) && pastPlane(*opening, m_carriedAt)) {
            engine::Vector3 centre = m_carriedAt;
            opening->throughPartner(centre, turn);
            // Turned with the view, its corners may still reach into what stands by the partner (a door's
            // lintel beside a high portal): pushed out of what it meets there.
            constexpr int kIterations = 6;
            constexpr float kBackoff = 0.002f;
            for (int i = 0; i < kIterations; ++i) {
                std::optional<Push> worst;
                for (const engine::Penetration& p :
                     engine::Physics::boxPenetrations(centre, half, turn, cubeSolids(), kHoldSlack)) {
                    if (!p.other || p.other == self ||
                        p.other->gameObject().name().find("CloneTarnick") != std::string::npos)
                        continue;
                    if (!worst || p.depth > worst->depth) worst = Push{p.normal, p.depth};
                }
                if (!worst) break;
                centre += worst->normal * (worst->depth + kBackoff);
            }
            position = centre - offset(turn);
        }
        t.setWorldPose(position, turn);
        return true;
    }
    m_carried = nullptr;
    return false;
}

void Player::ShootPortal(int n) {
    engine::GameObject* bulletTemplate = (n == 0 ? bulletp1Template : bulletp2Template).get();
    if (!bulletTemplate || !bulletstart || !portalgun) return;
    engine::Vector3 forward = portalgun->transform().forward();
    engine::Vector3 from = bulletstart->transform().position();
    engine::Vector3 eye = cam ? cam->transform().position() : from;
    engine::Vector3 body = transform().position();

    // Half through a portal with the eye already past it, the screen shows the clone's view out of the
    // partner: the shot leaves from there, turned as the clone is.
    for (const PortalManager* surface : engine::findObjectsOfType<PortalManager>()) {
        const engine::GameObject* clone = surface->cloneBeyond(gameObject(), eye);
        if (!clone) continue;
        const engine::Quaternion turn = clone->transform().rotation() * glm::inverse(transform().rotation());
        const engine::Vector3 at = clone->transform().position();
        from = at + turn * (from - body);
        eye = at + turn * (eye - body);
        forward = turn * forward;
        body = at;
        break;
    }

    // The muzzle can sit inside the player's own capsule when looking steeply down; the shot then starts
    // where its path leaves the capsule, so that the player never stops their own projectile.
    if (const auto* controller = gameObject().getComponent<engine::CharacterController>()) {
        const engine::Vector3 scale = transform().localScale();
        const float radius = controller->radius * std::max(scale.x, scale.z);
        const float half = std::max(controller->height * scale.y * 0.5f - radius, 0.0f);
        const engine::Vector3 centre = body + controller->center;
        from += forward * capsuleExit(from, forward, centre, half, radius + kShotClearance);
    }

    engine::GameObject* struck = nullptr;
    engine::RaycastHit hit;
    // Against a wall, or half through a portal, the muzzle is in or past what stands in front of the eye:
    // the shot meets that at once, on the face the eye sees, instead of starting behind it.
    const engine::Vector3 toMuzzle = from - eye;
    const float reach = glm::length(toMuzzle);
    if (reach > 1e-4f &&
        engine::Physics::raycast(eye, toMuzzle / reach, hit, reach + kShotClearance,
                                 engine::Physics::layerMatrix()[static_cast<std::size_t>(kProjectileLayer)],
                                 engine::QueryTriggerInteraction::Ignore) &&
        hit.collider) {
        from = eye + toMuzzle / reach * std::max(hit.distance - kShotClearance, 0.0f);
        struck = &hit.collider->gameObject();
    }

    engine::GameObject& shot = engine::instantiate(*bulletTemplate, from, engine::math::identity());
    if (auto* bullet = shot.getComponent<Bullet>()) {
        bullet->forward = forward;
        if (struck) bullet->strike(*hit.collider, hit.point, hit.normal);
    }
    if (engine::Camera* main = engine::Camera::main())
        engine::AudioSource::playClipAtPoint(shootaudio, main->transform().position(), 0.5f);
}

} // namespace game
