/*
 * Turns one finger's drag over the base image into a movement vector and moves the knob image to
 * match. A press inside the base claims the pointer by storing its id in indexJS; drags and
 * releases with another id are ignored, and the claiming pointer's release centres the stick. The
 * two axis getters read the result.
 */
#include "game/player/VirtualJoystick.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/player/CameraUpright.h"

namespace game {

using engine::ui::RectTransformUtility;

GW_DEFINE_TYPE(VirtualJoystick)
void VirtualJoystick::reflect(engine::TypeBuilder<VirtualJoystick>& b) {
    b.field("bgImg", &VirtualJoystick::bgImg)
        .field("joystickImg", &VirtualJoystick::joystickImg)
        .field("inputVector", &VirtualJoystick::inputVector)
        .field("cam", &VirtualJoystick::cam)
        .field("posJS", &VirtualJoystick::posJS)
        .field("indexJS", &VirtualJoystick::indexJS);
}

void VirtualJoystick::start() {
    cam = engine::Camera::main();
}

void VirtualJoystick::update() {
    FixCameraZAxis();
}

void VirtualJoystick::FixCameraZAxis() {
    if (cam) game::FixCameraZAxis(cam->transform());
}

float VirtualJoystick::GetHorizontal() const {
    // The fallback is decided per axis: with the stick pushed straight forward x is 0, so sideways
    // input still comes from the named axis.
    return inputVector.x != 0.0f ? inputVector.x : engine::Input::getAxis("Horizontal");
}

float VirtualJoystick::GetVertical() const {
    return inputVector.z != 0.0f ? inputVector.z : engine::Input::getAxis("Vertical");
}

void VirtualJoystick::onPointerDown(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled() || !bgImg) return;
    const engine::ui::RectTransform& rt = *bgImg->rectTransform();
    // A press only claims the pointer; inputVector keeps its value until the first drag. A second
    // press inside the base takes the stick over from the first finger.
    if (RectTransformUtility::screenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera.get(),
                                                                 posJS) &&
        rt.rect().contains(posJS))
        indexJS = e.pointerId;
}

void VirtualJoystick::onDrag(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled() || e.pointerId != indexJS || !bgImg) return;
    const engine::ui::RectTransform& rt = *bgImg->rectTransform();
    if (!RectTransformUtility::screenPointToLocalPointInRectangle(rt, e.position, e.pressEventCamera.get(),
                                                                  posJS))
        return;
    engine::Vector2 size = rt.sizeDelta();
    posJS.x /= size.x;
    posJS.y /= size.y;
    // Local points are measured from the pivot. With the pivot at 1 the scaled x runs from -1 to
    // 0, so doubling and adding 1 gives -1 to 1; with the pivot at 0 it runs from 0 to 1 and needs
    // -1 instead.
    float x = 2.0f * posJS.x + (rt.pivot().x == 1.0f ? 1.0f : -1.0f);
    float y = 2.0f * posJS.y + (rt.pivot().y == 1.0f ? 1.0f : -1.0f);
    inputVector = {x, 0.0f, y};
    // Only vectors longer than 1 are cut, so small deflections keep their strength: (1, 0, 1)
    // becomes about (0.71, 0, 0.71), while (0.3, 0, 0) stays.
    if (glm::length(inputVector) > 1.0f) inputVector = glm::normalize(inputVector);
    if (joystickImg)
        joystickImg->rectTransform()->setAnchoredPosition(
            {inputVector.x * size.x / 2.5f, inputVector.z * size.y / 2.5f});
}

void VirtualJoystick::onPointerUp(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled() || e.pointerId != indexJS) return;
    indexJS = kNoPointer;
    inputVector = engine::Vector3(0.0f);
    if (joystickImg) joystickImg->rectTransform()->setAnchoredPosition({0.0f, 0.0f});
}

} // namespace game
