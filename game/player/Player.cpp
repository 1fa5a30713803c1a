/*
 * Runs the gun, the carried cube and the launch motion each frame, and fires a shot when asked.
 * start gathers the camera, the start pose and the controller, then UpdateGun picks the model and
 * its muzzle, without which ShootPortal does nothing. In update the gun is turned towards what the
 * camera looks at, and a shot later leaves along the gun's forward axis.
 */
#include "game/player/Player.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/Bullet.h"
#include "game/player/FirstPersonController.h"
#include "game/shell/VantrelGames.h"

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

} // namespace

void Player::start() {
    cam = gameObject().getComponentInChildren<engine::Camera>();
    startpos = transform().position();
    startrot = transform().rotation();
    fpc = gameObject().getComponent<FirstPersonController>();
    UpdateGun();
}

void Player::UpdateGun() {
    std::vector<engine::GameObject*> guns;
    for (int n = 0; n < kGunCount; ++n) {
        const std::string name = "PortalGun" + std::to_string(n);
        engine::GameObject* gun = VantrelGames::FindInActiveObjectByName(name);
        if (!gun) engine::Log::error("No object named '" + name + "' in the scene");
        else gun->setActive(false);
        // A missing model still takes its slot as null, so that an index in guns stays equal to
        // the gun number.
        guns.push_back(gun);
    }
    const int chosen = VantrelGames::ps.selectedgun;
    // A saved number outside 0 to 9, or a model that was not found, leaves the player without a
    // gun.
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
        objectgrabbed->transform().setWorldPose(c.position() + c.forward() * kHoldDistance, c.rotation());
        objectgrabbed->setLayer(kHeldLayer);
    }

    // The gun sits beside the camera's line of sight, so it is turned to the point the camera's
    // ray hits; without a hit it keeps its last direction.
    if (cam && portalgun) {
        const engine::Transform& c = cam->transform();
        engine::RaycastHit hit;
        if (engine::Physics::raycast(c.position(), c.forward(), hit, kAimDistance, lmshoot.value,
                                     engine::QueryTriggerInteraction::Ignore) &&
            hit.distance > kAimNearest)
            portalgun->transform().lookAt(hit.point);
    }

    // A turn given to the root from elsewhere lasts only until the next update.
    transform().setRotation(engine::math::identity());

    const float dt = engine::Time::deltaTime();
    timetochangemovev += dt;

    engine::CharacterController* controller = fpc ? fpc->m_CharacterController.get() : nullptr;
    // Landing ends the launch; until then the velocity is applied unchanged each frame.
    if (controller && controller->isGrounded()) movev = engine::Vector3(0.0f);
    // The length is compared squared: 1e-10 stands for a speed of 0.00001 m/s.
    if (glm::dot(movev, movev) >= 1e-10f) {
        // The controller's own move keeps a fast launch from passing through a wall.
        if (controller && controller->enabled()) controller->move(movev * dt);
        else transform().translate(movev * dt, engine::Space::World);
    }
}

void Player::ShootPortal(int n) {
    engine::GameObject* bulletTemplate = (n == 0 ? bulletp1Template : bulletp2Template).get();
    if (!bulletTemplate || !bulletstart || !portalgun) return;
    const engine::Vector3 forward = portalgun->transform().forward();
    engine::Vector3 from = bulletstart->transform().position();

    // The muzzle can sit inside the player's own capsule when looking steeply down; the shot then starts
    // where its path leaves the capsule, so that the player never stops their own projectile.
    if (const auto* controller = gameObject().getComponent<engine::CharacterController>()) {
        const engine::Vector3 scale = transform().localScale();
        const float radius = controller->radius * std::max(scale.x, scale.z);
        // Half the length of the core segment: height 1.8 and radius 0.3 at scale 1 give 0.9 - 0.3
        // = 0.6. A capsule no taller than its diameter counts as a sphere, with 0.
        const float half = std::max(controller->height * scale.y * 0.5f - radius, 0.0f);
        const engine::Vector3 centre = transform().position() + controller->center;
        from += forward * capsuleExit(from, forward, centre, half, radius + kShotClearance);
    }

    engine::GameObject& shot = engine::instantiate(*bulletTemplate, from, engine::math::identity());
    // The projectile is created unrotated, so its direction is handed over in this field.
    if (auto* bullet = shot.getComponent<Bullet>()) bullet->forward = forward;
    if (engine::Camera* main = engine::Camera::main())
        engine::AudioSource::playClipAtPoint(shootaudio, main->transform().position(), 0.5f);
}

} // namespace game
