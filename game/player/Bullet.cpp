#include "game/player/Bullet.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/portals/Portal.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"
#include "game/state/VantrelGames.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace game {

GW_DEFINE_TYPE(Bullet)
void Bullet::reflect(engine::TypeBuilder<Bullet>& b) {
    engine::registerEnum<BulletType>({{"Portal1", BulletType::Portal1}, {"Portal2", BulletType::Portal2}});
    b.field("type", &Bullet::type)
        .field("portalaudio", &Bullet::portalaudio)
        .field("bulletexplosion1_red", &Bullet::bulletexplosion1_red)
        .field("bulletexplosion2_blue", &Bullet::bulletexplosion2_blue)
        .field("forward", &Bullet::forward);
}

namespace {

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

/// The colour table entry of a colour number, or none when the number or the table is missing.
bool tableColor(int number, engine::Color& out) {
    engine::GameObject* portals = engine::find("Portals");
    const PortalColors* table = portals ? portals->getComponent<PortalColors>() : nullptr;
    // The sign test comes before the cast, since a negative number would become a huge index. On
    // false `out` is left untouched, so callers must check the result before they use the colour.
    if (!table || number < 0 || static_cast<std::size_t>(number) >= table->colors.size()) return false;
    out = table->colors[static_cast<std::size_t>(number)];
    return true;
}

/// A wall takes portals when its mesh renderer's material is marked placeable.
bool placeable(const engine::GameObject& wall) {
    const auto* renderer = wall.getComponent<engine::MeshRenderer>();
    const auto material = renderer ? renderer->sharedMaterial() : nullptr;
    // This is a substring match, so a longer material name that holds the mark also counts. A wall
    // without a renderer or material takes no portal.
    return material && contains(material->name(), "WallsPlaceable");
}

/// The point of `wall`'s surface straight below `point` along its `normal`; `point` itself when the wall is
/// not found there.
engine::Vector3 surfacePoint(const engine::Collider& wall, engine::Vector3 point, engine::Vector3 normal) {
    constexpr float kReach = 0.5f;
    for (const engine::RaycastHit& hit : engine::Physics::raycastAll(
             point + normal * kReach, -normal, 2.0f * kReach,
             1u << static_cast<unsigned>(wall.gameObject().layer()), engine::QueryTriggerInteraction::Ignore))
        if (hit.collider == &wall) return hit.point;
    return point;
}

// The opening fitted onto its surface: each probe stands this far in front of a point of the rim, which is
// taken this much wider than the oval; a nudge moves it by this step, this far at most.
constexpr float kProbeStandOff = 0.05f;
constexpr float kProbeRadius = 0.03f;
constexpr float kProbeTolerance = 0.01f;
constexpr float kRimMargin = 0.02f;
constexpr int kRimPoints = 24;
constexpr float kNudgeStep = 0.05f;
constexpr float kNudgeReach = 1.5f;

// Layers that are not the level's solid geometry: raycasts' blind layer, the crossing layers, the portal
// frames and the held cube.
constexpr std::uint32_t kNotGeometry =
    (1u << 2) | (1u << 10) | (1u << 12) | (1u << 16) | (1u << 17) | (1u << 24);

/// Level geometry: what neither moves on its own (bodies, cubes, the player) nor is a trigger.
bool solid(const engine::Collider& c) {
    if (c.isTrigger || dynamic_cast<const engine::CharacterController*>(&c)) return false;
    const engine::RigidBody* body = c.attachedRigidbody();
    return !body || body->isKinematic;
}

/// Whether the point of a surface facing `normal` at `point` has a placeable surface right under it, in the
/// same plane, and nothing solid just in front of it.
bool onPlaceable(engine::Vector3 point, engine::Vector3 normal) {
    const engine::Vector3 probe = point + normal * kProbeStandOff;
    constexpr std::uint32_t mask = ~kNotGeometry;
    for (engine::Collider* c :
         engine::Physics::overlapSphere(probe, kProbeRadius, mask, engine::QueryTriggerInteraction::Ignore))
        if (solid(*c)) return false;
    for (const engine::RaycastHit& hit : engine::Physics::raycastAll(
             probe, -normal, 2.0f * kProbeStandOff, mask, engine::QueryTriggerInteraction::Ignore)) {
        if (!hit.collider || !solid(*hit.collider)) continue;
        return std::abs(hit.distance - kProbeStandOff) <= kProbeTolerance &&
               glm::dot(hit.normal, normal) > 0.98f && placeable(hit.collider->gameObject());
    }
    return false;
}

/// Whether nothing solid stands between two points.
bool inSight(engine::Vector3 from, engine::Vector3 to) {
    const engine::Vector3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-4f) return true;
    for (const engine::RaycastHit& hit : engine::Physics::raycastAll(from, d / length, length, ~kNotGeometry,
                                                                     engine::QueryTriggerInteraction::Ignore))
        if (hit.collider && solid(*hit.collider)) return false;
    return true;
}

/// Whether an opening of half size `half` centred at `centre` (axes `right` and `up` along the surface)
/// lies wholly on placeable surfaces. When it does not, `push` is the way, along the surface, away from the
/// rim points that are off it.
bool openingFits(engine::Vector3 centre, engine::Vector3 normal, engine::Vector3 right, engine::Vector3 up,
                 engine::Vector2 half, engine::Vector3& push) {
    push = engine::Vector3(0.0f);
    bool fits = onPlaceable(centre, normal);
    for (int k = 0; k < kRimPoints; ++k) {
        const float a = static_cast<float>(k) / kRimPoints * 2.0f * engine::math::kPi;
        const engine::Vector3 offset =
            right * (half.x + kRimMargin) * std::cos(a) + up * (half.y + kRimMargin) * std::sin(a);
        if (onPlaceable(centre + offset, normal)) continue;
        fits = false;
        push -= glm::normalize(offset);
    }
    return fits;
}

} // namespace

bool Bullet::fitOpening(engine::Vector3& centre, engine::Vector3 normal, const engine::Quaternion& rotation,
                        engine::Vector2 half, engine::Vector3 seenFrom) {
    const engine::Vector3 right = rotation * engine::math::kRight, up = rotation * engine::math::kUp;
    engine::Vector3 push;
    // Nudged off the edges it overlaps, a step at a time: a shot near a corner opens the portal in it.
    for (int step = 0; step <= static_cast<int>(kNudgeReach / kNudgeStep); ++step) {
        if (openingFits(centre, normal, right, up, half, push))
            // Nudged behind a pillar or a ledge, it would open where the shooter cannot see it.
            return step == 0 || inSight(centre + normal * kProbeStandOff, seenFrom);
        if (glm::dot(push, push) < 1e-6f) return false;
        centre += glm::normalize(push) * kNudgeStep;
    }
    return false;
}

void Bullet::awake() {
    m_origin = transform().position();
}

void Bullet::start() {
    rb = gameObject().getComponent<engine::RigidBody>();
    const PlayerSavings& ps = VantrelGames::ps;
    engine::Color c1, c2;
    const bool has1 = tableColor(ps.selectedcolor1, c1), has2 = tableColor(ps.selectedcolor2, c2);
    for (engine::MeshRenderer* renderer : gameObject().getComponentsInChildren<engine::MeshRenderer>()) {
        const std::shared_ptr<engine::Material> material = renderer->material();
        if (!material) continue;
        if (has1 && contains(material->name(), "Portal1")) material->setColor(c1);
        if (has2 && contains(material->name(), "Portal2")) material->setColor(c2);
    }
    // Scheduled at the start, so a shot that hits nothing is still removed.
    engine::destroy(gameObject(), kLifetime);
}

void Bullet::update() {
    if (!rb) return;
    const float length = glm::length(forward);
    // Without a usable aim there is no push; dividing by a zero length would give a force that is
    // not a number.
    if (length <= 1e-5f) return;
    // Only the direction of `forward` counts, not its length. For a 0.02 s frame the force is
    // 20000 * 0.02 = 400.
    rb->addForce(forward / length * engine::Time::deltaTime() * speed, engine::ForceMode::Force);
}

void Bullet::portalPose(engine::Vector3 point, engine::Vector3 normal, engine::Vector3 travel,
                        engine::Vector3& position, engine::Quaternion& rotation) {
    const engine::Vector3 into = -normal;
    // A floor or ceiling has no upright; the shot's own heading across the surface becomes the top.
    constexpr float kFlat = 0.999f;
    // 0.999 is the cosine of about 2.6 degrees, so surfaces that close to level come here. For
    // them `into` is nearly parallel to up, which then cannot settle the roll.
    if (std::abs(glm::dot(glm::normalize(into), engine::math::kUp)) > kFlat) {
        // Removes the part of the heading that goes into the surface. A shot along (0.6, -0.8, 0)
        // onto a floor has `into` = (0, -1, 0) and a dot product of 0.8, which leaves (0.6, 0, 0)
        // as the top.
        engine::Vector3 top = travel - into * glm::dot(travel, into);
        // A shot straight into the surface leaves no heading to normalise, so a fixed direction
        // stands in.
        if (glm::dot(top, top) < 1e-8f) top = engine::math::kForward;
        rotation = engine::math::lookRotation(into, glm::normalize(top));
    } else {
        rotation = engine::math::lookRotation(into, engine::math::kUp);
    }
    // The rotated forward axis equals `into`, so the negative gap moves the portal out of the
    // wall: on a floor at y = 0 it sits at y = 0.1.
    position = point + rotation * engine::math::kForward * -kWallGap;
}

void Bullet::onCollisionEnter(const engine::Collision& collision) {
    if (isDestroying()) return;
    if (collision.collider && !collision.contacts.empty()) {
        const engine::ContactPoint& contact = collision.contacts.front();
        // A normal along the flight is the far face of something the shot started in or passed through:
        // the portal would open where the player cannot see it.
        if (glm::dot(contact.normal, forward) < 0.0f) {
            strike(*collision.collider, contact.point, contact.normal);
            return;
        }
    }
    engine::destroy(gameObject());
}

void Bullet::strike(engine::Collider& wall, engine::Vector3 point, engine::Vector3 normal) {
    if (isDestroying()) return;
    if (placeable(wall.gameObject())) {
        const bool first = type == BulletType::Portal1;
        engine::GameObject* portal = engine::find(first ? "Portal1" : "Portal2");
        // The contact normal points away from the wall, towards the projectile.
        engine::Vector3 position;
        engine::Quaternion rotation;
        // The reported point can lag the swept projectile by a little; the wall's own surface below it
        // keeps the portal's gap exact.
        engine::Vector3 onWall = surfacePoint(wall, point, normal);
        portalPose(onWall, normal, forward, position, rotation);
        // The whole opening goes on placeable surface: one reaching past the wall's edge would hand whatever
        // crosses it out into the floor or the wall beside. Where it cannot fit, the shot opens nothing.
        if (portal) {
            const auto* opening = portal->getComponent<Portal>();
            const engine::Vector2 half = opening ? opening->openingHalfSize() : engine::Vector2(0.0f);
            if (half.x > 0.0f && !fitOpening(onWall, normal, rotation, half, m_origin)) {
                engine::destroy(gameObject());
                return;
            }
            portalPose(onWall, normal, forward, position, rotation);
        }
        engine::GameObject* effect = (first ? bulletexplosion1_red : bulletexplosion2_blue).get();
        if (effect) {
            engine::GameObject& burst = engine::instantiate(*effect, point, engine::math::identity());
            engine::destroy(burst, kEffectLifetime);
            // The burst takes the colour of the portal it opens.
            engine::Color colour;
            if (tableColor(first ? VantrelGames::ps.selectedcolor1 : VantrelGames::ps.selectedcolor2, colour))
                for (auto* particles : burst.getComponentsInChildren<engine::ParticleEffect>()) {
                    particles->startColor = colour;
                    particles->endColor = {colour.r, colour.g, colour.b, 0.0f};
                }
        }
        if (portal) {
            // Whatever straddles the portal where it was stays on the side it came from.
            if (auto* surface = portal->getComponentInChildren<PortalManager>(true)) surface->letGo();
            portal->transform().setWorldPose(position, rotation);
            if (auto* opening = portal->getComponent<Portal>()) opening->StartScale();
        }
        if (engine::Camera* main = engine::Camera::main())
            engine::AudioSource::playClipAtPoint(portalaudio, main->transform().position(), 1.0f);
    }
    engine::destroy(gameObject());
}

} // namespace game
