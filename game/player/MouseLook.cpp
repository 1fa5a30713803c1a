/*
 * Adds mouse motion and right stick tilt into one yaw and pitch in degrees, then turns the camera
 * by them in world terms. LookRotation gathers the input and turn applies the limits, so both
 * devices obey the same pitch range. The pointer lock that UpdateCursorLock sets decides whether
 * mouse motion counts at all; the stick works either way.
 */
#include "game/player/MouseLook.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/state/VantrelGames.h"

#include <algorithm>
#include <cmath>

namespace game {

GW_DEFINE_TYPE(MouseLook)
void MouseLook::reflect(engine::TypeBuilder<MouseLook>& b) {
    b.field("lockCursor", &MouseLook::lockCursor)
        .field("m_CharacterTargetRot", &MouseLook::m_CharacterTargetRot)
        .field("m_CameraTargetRot", &MouseLook::m_CameraTargetRot)
        .field("m_cursorIsLocked", &MouseLook::m_cursorIsLocked)
        .field("padLookSpeed", &MouseLook::padLookSpeed)
        .field("padPitchShare", &MouseLook::padPitchShare)
        .field("padDeadZone", &MouseLook::padDeadZone)
        .field("padResponse", &MouseLook::padResponse);
}

void MouseLook::Init(engine::Transform& character, engine::Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::turn(engine::Transform& camera, float yaw, float pitch) {
    const engine::Vector3 e = camera.eulerAngles();
    // An angle of 350 becomes -10, so a pitch of 65 gives -75, which the clamp holds at -70.
    float p = e.x > 180.0f ? e.x - 360.0f : e.x; // signed, positive looks down
    p = std::clamp(p - pitch, -kMaxPitch, kMaxPitch);
    camera.setEulerAngles({p, e.y + yaw, 0.0f});
}

void MouseLook::LookRotation(engine::Transform&, engine::Transform& camera) {
    float yaw = 0.0f, pitch = 0.0f;
    if (engine::Input::pointerLocked()) {
        // Counts, not counts per second: a motion turns the same angle at any frame rate.
        const engine::Vector2 d = engine::Input::mouseDelta();
        const float s = VantrelGames::ps.mousesensitivity;
        yaw += d.x * s;
        pitch += d.y * s;
    }
    const engine::Vector2 stick = engine::Input::gamepadStick(true, padDeadZone);
    if (const float tilt = glm::length(stick); tilt > 0.0f) {
        // Dividing by tilt keeps only the direction: at response 2, tilt 0.5 gives length 0.25, or
        // 45 degrees per second of yaw at speed 180.
        const engine::Vector2 curved = stick * (std::pow(tilt, padResponse) / tilt);
        const float dt = engine::Time::deltaTime();
        yaw += curved.x * padLookSpeed * dt;
        pitch += curved.y * padLookSpeed * padPitchShare * dt;
    }
    // Calling turn with zeros would still clamp the pitch and clear any roll.
    if (yaw == 0.0f && pitch == 0.0f) return;
    turn(camera, yaw, pitch);
}

void MouseLook::UpdateCursorLock() {
    if (!lockCursor) return;
    // Escape wins when both are released in the same frame.
    if (engine::Input::getKeyUp(engine::Key::Escape))
        m_cursorIsLocked = false;
    else if (engine::Input::getMouseButtonUp(0))
        m_cursorIsLocked = true;
    engine::Input::setPointerLocked(m_cursorIsLocked);
    engine::Input::setPointerVisible(!m_cursorIsLocked);
}

} // namespace game
