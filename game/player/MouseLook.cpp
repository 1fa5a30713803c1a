/*
 * Holds the pointer lock state and a snapshot of the body's and camera's rotations.
 * UpdateCursorLock reacts to key and button releases and otherwise applies the state it kept from
 * earlier calls.
 */
#include "game/player/MouseLook.h"

#include "engine/input/Input.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(MouseLook)
void MouseLook::reflect(engine::TypeBuilder<MouseLook>& b) {
    b.field("lockCursor", &MouseLook::lockCursor)
        .field("m_CharacterTargetRot", &MouseLook::m_CharacterTargetRot)
        .field("m_CameraTargetRot", &MouseLook::m_CameraTargetRot)
        .field("m_cursorIsLocked", &MouseLook::m_cursorIsLocked);
}

void MouseLook::Init(engine::Transform& character, engine::Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(engine::Transform&, engine::Transform&) {}

void MouseLook::UpdateCursorLock() {
    if (!lockCursor) return;
    // Escape wins when both are released in the same step, because the mouse button is looked at
    // only in the else branch.
    if (engine::Input::getKeyUp(engine::Key::Escape))
        m_cursorIsLocked = false;
    else if (engine::Input::getMouseButtonUp(0))
        m_cursorIsLocked = true;
    engine::Input::setPointerLocked(m_cursorIsLocked);
    engine::Input::setPointerVisible(!m_cursorIsLocked);
}

} // namespace game
