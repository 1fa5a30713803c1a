#pragma once
#include "engine/core/Math.h"
#include "engine/scene/TypeInfo.h"

namespace engine {
class Transform;
}

namespace game {

/// The character controller's look object: the per-frame turn by the mouse (while the pointer is locked,
/// at the saved mouse sensitivity) and by a pad's right stick, the set-up the portal crossing calls, and
/// the pointer lock. Touch looking is the look area's.
struct MouseLook {
    GW_REFLECT(MouseLook);

    /// Pitch limit of the turn, degrees above or below the horizon (as the touch controls hold it).
    static constexpr float kMaxPitch = 70.0f;

    /// When true, the pointer lock follows Escape and the primary button every frame.
    bool lockCursor = true;
    /// The body's and the camera's local rotations as last read by Init.
    engine::Quaternion m_CharacterTargetRot = engine::math::identity();
    engine::Quaternion m_CameraTargetRot = engine::math::identity();
    bool m_cursorIsLocked = true;
    /// Right stick: turn at full tilt, degrees per second (yaw; pitch at padPitchShare of it).
    float padLookSpeed = 180.0f;
    float padPitchShare = 0.65f;
    /// Right stick tilt (0..1) that turns nothing, so a worn stick resting off centre never drifts.
    float padDeadZone = 0.2f;
    /// Response curve past the dead zone: turn = tilt ^ padResponse, fine aim at small tilts.
    float padResponse = 2.0f;

    void Init(engine::Transform& character, engine::Transform& camera);
    /// Turns the camera by this frame's mouse motion and right stick; no input, no change at all.
    void LookRotation(engine::Transform& character, engine::Transform& camera);
    void UpdateCursorLock();

    /// Turns `camera` by `yaw` right and `pitch` up, degrees, in world terms, keeping it upright and
    /// within kMaxPitch: the same motion turns the same angle however it is split over frames.
    static void turn(engine::Transform& camera, float yaw, float pitch);
};

} // namespace game
