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
#include "game/portals/PortalManager.h"
#include "game/state/VantrelGames.h"

#include <algorithm>
#include <cmath>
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
    auto outside = [&](engine::Vector3 p) {
        const float y = std::clamp(p.y - centre.y, -halfSegment, halfSegment);
        const engine::Vector3 nearest = centre + engine::Vector3(0.0f, y, 0.0f);
        return glm::length(p - nearest) >= clearance;
    };
    constexpr float kStep = 0.01f;
    constexpr float kLongest = 3.0f;
    for (float t = 0.0f; t <= kLongest; t += kStep)
        if (outside(from + dir * t)) return t;
    return 0.0f;
}

/// Half the smallest side of the object's box collider, m (its scale included); 0 without one.
float halfSize(const engine::GameObject& o) {
    const auto* box = o.getComponent<engine::BoxCollider>();
    if (!box) return 0.0f;
    const engine::Vector3 size = glm::abs(box->size * o.transform().lossyScale());
    return 0.5f * std::min({size.x, size.y, size.z});
}

/// True when `point` lies in the opening of a live portal: what is held goes through there, not into the
/// wall behind it.
bool inPortalOpening(engine::Vector3 point) {
    constexpr float kDepth = 0.25f;
    for (const PortalManager* surface : engine::findObjectsOfType<PortalManager>())
        if (surface->inOpening(point, kDepth)) return true;
    return false;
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
        const engine::Transform& c = cam->transform();
        objectgrabbed->setLayer(kHeldLayer);
        const float distance = holdDistance(*objectgrabbed, c.position(), c.forward());
        objectgrabbed->transform().setWorldPose(c.position() + c.forward() * distance, c.rotation());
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

// A held cube is carried, not simulated: nothing but this sweep keeps it out of the walls. A ball as wide
// as the cube is swept from the camera towards the hold point, and the cube stops where the ball meets
// something it would collide with once let go; a live portal's opening lets it through.
float Player::holdDistance(const engine::GameObject& cube, engine::Vector3 from, engine::Vector3 dir) const {
    const float half = halfSize(cube);
    // The start ball must fit inside the player's capsule, or walls it touches would not stop it.
    const float radius = std::min(half, kHoldSweepRadius);
    std::uint32_t mask = engine::Physics::layerMatrix()[static_cast<std::size_t>(kReleasedCubeLayer)];
    for (int moving : {kHeldLayer, PortalManager::kFirstCrossingLayer, PortalManager::kSecondCrossingLayer,
                       kProjectileLayer, PortalManager::kEnergyBallLayer})
        mask &= ~(1u << moving);

    float distance = kHoldDistance;
    auto limit = [&](bool swept, float reach) {
        for (std::uint32_t m = mask;;) {
            engine::RaycastHit hit;
            const bool found = swept ? engine::Physics::sphereCast(from, radius, dir, hit, reach, m,
                                                                   engine::QueryTriggerInteraction::Ignore)
                                     : engine::Physics::raycast(from, dir, hit, reach, m,
                                                                engine::QueryTriggerInteraction::Ignore);
            if (!found) return;
            const bool opening = hit.collider &&
                                 hit.collider->gameObject().layer() == PortalManager::kPlaceableLayer &&
                                 inPortalOpening(hit.point);
            if (!opening) {
                // The sweep ball is smaller than the cube: its face stops at the wall, not the ball's.
                distance = std::min(distance, hit.distance - (swept ? half - radius : half));
                return;
            }
            // Through the opening the placeable surfaces are no wall; anything else still is.
            m &= ~(1u << PortalManager::kPlaceableLayer);
        }
    };
    limit(true, kHoldDistance);
    // The ray catches what the start ball already touches.
    limit(false, kHoldDistance + half);
    return std::max(distance, 0.0f);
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
