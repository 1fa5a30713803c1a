#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Codec.h"
#include "engine/scene/GameObject.h"
#include "game/portals/PortalLaunchable.h"

#include <memory>

namespace engine {
class AudioClip;
class Camera;
} // namespace engine

namespace game {

class FirstPersonController;
class PortalManager;

/// The player's gun and what the player carries: shows the chosen gun model, aims it, shoots portal
/// projectiles on request, carries the held cube in front of the camera, applies the launch velocity the
/// portals give, and remembers where the level started. Sits on the object tagged "Player".
class Player : public engine::Behaviour, public PortalLaunchable {
    GW_REFLECT(Player);

    /// Distance of the held cube in front of the camera, m.
    static constexpr float kHoldDistance = 1.5f;
    /// Layer of a held cube.
    static constexpr int kHeldLayer = 24;
    /// Layer a cube is let go on; a held cube stops short of whatever that layer touches.
    static constexpr int kReleasedCubeLayer = 13;
    /// Layer of the portal projectiles.
    static constexpr int kProjectileLayer = 9;
    /// Radius of the ball swept ahead of a held cube, m: less than the player's capsule radius.
    static constexpr float kHoldSweepRadius = 0.3f;
    /// How far a held cube may overlap what it touches, m: well under what reads as sunk in.
    static constexpr float kHoldSlack = 0.01f;
    /// Nearest a held cube's centre comes to the camera, m, and the steps it is drawn in by when blocked.
    static constexpr float kNearestHold = 0.6f;
    static constexpr float kHoldStep = 0.1f;
    /// A held cube left this far from the camera (nowhere nearer had room for it) is let go, m: farther
    /// than a cube can be grabbed from, so that one grabbed where nothing has room waits to be turned away.
    static constexpr float kHoldBreakDistance = 4.0f;
    /// Reach of the aim ray, m; hits nearer than kAimNearest leave the gun as it was.
    static constexpr float kAimDistance = 400.0f;
    static constexpr float kAimNearest = 1.0f;
    /// Gun models "PortalGun0" to "PortalGun9".
    static constexpr int kGunCount = 10;
    /// Seconds after a launch in which a floor portal does not launch the player again.
    static constexpr float kLaunchCooldown = 0.25f;
    /// Gap kept between a new projectile and the player's capsule, m (the projectile's radius and a margin).
    static constexpr float kShotClearance = 0.12f;

    // Scene values.
    /// Layers the aim ray can hit.
    engine::LayerMask lmshoot{~0u};
    /// Projectile templates of the first and second portal.
    engine::Handle<engine::GameObject> bulletp1Template;
    engine::Handle<engine::GameObject> bulletp2Template;
    std::shared_ptr<engine::AudioClip> shootaudio;

    // Public working state, read and written by the level interface, the portals and the fall-out volume.
    /// The held cube, or none.
    engine::Handle<engine::GameObject> objectgrabbed;
    /// World pose of the player when the level started.
    engine::Vector3 startpos{0.0f};
    engine::Quaternion startrot{1.0f, 0.0f, 0.0f, 0.0f};
    /// Launch velocity, m/s; zero when none.
    engine::Vector3 movev{0.0f};
    /// Seconds since the launch velocity was last set.
    float timetochangemovev = 0.0f;

    // Found before the first frame.
    engine::Handle<engine::Camera> cam;
    engine::Handle<engine::GameObject> portalgun;
    engine::Handle<engine::GameObject> bulletstart;
    engine::Handle<FirstPersonController> fpc;

    /// Shoots the first portal's projectile for 0, the second's for any other value.
    void ShootPortal(int n);
    /// Makes the gun model of the saved gun number the active one.
    void UpdateGun();

    void launch(engine::Vector3 velocity) override;
    void standIn() override { setEnabled(false); }

protected:
    void start() override;
    void update() override;

private:
    /// Warns of every solid surface with a "WallsPlaceable" material that is not on the placeable layer.
    static void checkPlaceableLayers();
    /// How far along `dir` from `from` (the camera) the held `cube`'s centre can go, at most kHoldDistance;
    /// `mask` is narrowed to what still stops it there (a portal's opening lets it past placeable walls),
    /// `opening` is the portal it passes through, or null.
    float holdDistance(const engine::GameObject& cube, engine::Vector3 from, engine::Vector3 dir,
                       std::uint32_t& mask, const PortalManager*& opening) const;
    /// Puts the held cube where the camera carries it, clear of everything solid; false when it is left
    /// too far behind to hold.
    bool carry(engine::GameObject& cube, const engine::Transform& camera);

    // Where the held cube was last put clear of everything, its box's centre and rotation.
    engine::Handle<engine::GameObject> m_carried;
    engine::Vector3 m_carriedAt{0.0f};
    engine::Quaternion m_carriedRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace game
