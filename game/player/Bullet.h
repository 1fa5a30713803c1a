#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/GameObject.h"

#include <memory>

namespace engine {
class AudioClip;
class Collider;
class RigidBody;
} // namespace engine

namespace game {

/// A portal projectile: pushed along the gun's aim every frame; when it strikes a wall whose material is
/// marked "WallsPlaceable" it moves its portal ("Portal1" or "Portal2") there and opens it. Destroys itself
/// on any collision, and 5 s after it was made whatever happens.
class Bullet : public engine::Behaviour {
public:
    GW_REFLECT(Bullet);

    /// Which portal this projectile places.
    enum class BulletType { Portal1 = 0, Portal2 = 1 };

    /// Seconds a projectile lives at most.
    static constexpr float kLifetime = 5.0f;
    /// Seconds an impact effect stays before it is removed.
    static constexpr float kEffectLifetime = 2.0f;
    /// Distance a placed portal keeps in front of its wall, m.
    static constexpr float kWallGap = 0.1f;

    BulletType type = BulletType::Portal1;
    /// Sound of the portal being placed.
    std::shared_ptr<engine::AudioClip> portalaudio;
    /// Impact effects of the first and the second portal's projectile.
    engine::Handle<engine::GameObject> bulletexplosion1_red;
    engine::Handle<engine::GameObject> bulletexplosion2_blue;
    /// Flight direction, set by the shooter.
    engine::Vector3 forward{0.0f};

    void onCollisionEnter(const engine::Collision& collision) override;

    /// Strikes `wall` at `point`, whose outward `normal` faces the shot: a placeable wall takes this
    /// projectile's portal there. The projectile is destroyed either way.
    void strike(engine::Collider& wall, engine::Vector3 point, engine::Vector3 normal);

    /// The pose a portal takes on a wall struck at `point` with outward `normal` by a shot travelling along
    /// `travel`: facing into the wall, kWallGap out of it, upright on walls; on floors and ceilings its top
    /// points along the shot, so one walks out of it facing the way the shot went.
    static void portalPose(engine::Vector3 point, engine::Vector3 normal, engine::Vector3 travel,
                           engine::Vector3& position, engine::Quaternion& rotation);

    /// Moves `centre`, on a placeable surface facing `normal`, along it until an opening of half size `half`
    /// turned by `rotation` lies wholly on placeable surfaces with nothing solid in front of it, nudged at
    /// most 1.5 m, and, nudged, still in sight of `seenFrom`. False, with `centre` left anywhere, when no
    /// such place is near.
    static bool fitOpening(engine::Vector3& centre, engine::Vector3 normal,
                           const engine::Quaternion& rotation, engine::Vector2 half,
                           engine::Vector3 seenFrom);

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    /// Force factor of the flight.
    float speed = 20000.0f;
    engine::Handle<engine::RigidBody> rb;
    /// Where the shot left from.
    engine::Vector3 m_origin{0.0f};
};

} // namespace game
