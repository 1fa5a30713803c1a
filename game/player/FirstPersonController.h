#pragma once
#include "engine/core/Math.h"
#include "engine/physics/CharacterController.h"
#include "engine/runtime/Behaviour.h"
#include "game/player/CameraBobs.h"
#include "game/player/MouseLook.h"
#include "game/portals/PortalWalker.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
class Camera;
} // namespace engine

namespace game {

class GameCanvas;
class VirtualJoystick;

/// Walks the player: eased speed along the camera's facing, stick-to-ground and gravity, jumps on request,
/// head bob and landing dip, footsteps, and a push for loose bodies it walks into. It turns nothing.
class FirstPersonController : public engine::Behaviour, public PortalWalker {
    GW_REFLECT(FirstPersonController);

    /// Speed easing, units per second per second.
    static constexpr float kAcceleration = 34.0f;
    static constexpr float kDeceleration = 21.0f;
    /// Share of the controller's velocity given to a pushed body as an impulse.
    static constexpr float kPushFactor = 0.1f;

    bool m_IsWalking = false;
    float m_WalkSpeed = 5.0f;
    float m_RunSpeed = 10.0f;
    float m_RunstepLenghten = 0.7f;
    float m_JumpSpeed = 10.0f;
    float m_StickToGroundForce = 10.0f;
    float m_GravityMultiplier = 2.0f;
    MouseLook m_MouseLook;
    bool m_UseHeadBob = true;
    CurveControlledBob m_HeadBob;
    LerpControlledBob m_JumpBob;
    float m_StepInterval = 5.0f;
    std::vector<std::shared_ptr<engine::AudioClip>> m_FootstepSounds;
    engine::Handle<engine::Camera> m_Camera;
    bool m_Jump = false;
    engine::Vector2 m_Input{0.0f};
    /// World velocity, m/s; y is the vertical speed.
    engine::Vector3 m_MoveDir{0.0f};
    engine::Handle<engine::CharacterController> m_CharacterController;
    engine::CollisionFlags m_CollisionFlags = engine::CollisionFlags::None;
    bool m_PreviouslyGrounded = false;
    engine::Vector3 m_OriginalCameraPosition{0.0f};
    float m_StepCycle = 0.0f;
    float m_NextStep = 0.0f;
    bool m_Jumping = false;
    engine::Handle<engine::AudioSource> m_AudioSource;
    engine::Handle<VirtualJoystick> joystick;
    engine::Handle<GameCanvas> gc;

    /// The eased speed of the last step (m/s) and the top speed it chose.
    float currentSpeed() const { return currentspeed; }
    float maxSpeed() const { return maxspeed; }

    void onControllerColliderHit(const engine::ControllerColliderHit& hit) override;

    float verticalSpeed() const override { return m_MoveDir.y; }
    void restartLook() override;
    void standInFor(const PortalWalker* original) override;

protected:
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    float GetInput();
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();
    void UpdateCameraPosition(float speed);

    float maxspeed = 0.0f;
    float currentspeed = 0.0f;
    engine::Vector2 lastinputvalid{0.0f};
};

} // namespace game
