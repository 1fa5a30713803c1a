#pragma once
#include "engine/core/Math.h"
#include "engine/scene/TypeInfo.h"

namespace engine {
class Transform;
}

namespace game {

/// The character controller's look object. The camera is turned by the touch look area, so the per-frame
/// turn does nothing; what remains is the set-up the portal crossing calls and the pointer lock.
struct MouseLook {
    GW_REFLECT(MouseLook);

    /// When true, the pointer lock is updated on every physics step.
    bool lockCursor = true;
    /// The body's and the camera's local rotations as last read by Init.
    engine::Quaternion m_CharacterTargetRot = engine::math::identity();
    engine::Quaternion m_CameraTargetRot = engine::math::identity();
    bool m_cursorIsLocked = true;

    void Init(engine::Transform& character, engine::Transform& camera);
    void LookRotation(engine::Transform& character, engine::Transform& camera);
    void UpdateCursorLock();
};

} // namespace game
