/*
 * Turns the main camera by the movement of one finger that was pressed inside the look zone. The
 * press stores the pointer id and a reference position; each drag of that pointer measures the
 * step from the reference, checks it against the finger's last measured speed, rotates the camera
 * and moves the reference on. The release frees the id and clears the speed.
 */
#include "game/player/VirtualLookArea.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "game/player/CameraUpright.h"

#include <algorithm>

namespace game {

using engine::ui::RectTransformUtility;

GW_DEFINE_TYPE(VirtualLookArea)
void VirtualLookArea::reflect(engine::TypeBuilder<VirtualLookArea>& b) {
    b.field("lookArea", &VirtualLookArea::lookArea)
        .field("lookSpeed", &VirtualLookArea::lookSpeed)
        .field("lookAreaRT", &VirtualLookArea::lookAreaRT)
        .field("cam", &VirtualLookArea::cam)
        .field("lastPos", &VirtualLookArea::lastPos)
        .field("posLA", &VirtualLookArea::posLA)
        .field("indexLA", &VirtualLookArea::indexLA);
}

void VirtualLookArea::start() {
    if (lookArea) lookAreaRT = lookArea->getComponent<engine::ui::RectTransform>();
    cam = engine::Camera::main();
}

void VirtualLookArea::update() {
    FixCameraZAxis();
}

void VirtualLookArea::FixCameraZAxis() {
    if (cam) game::FixCameraZAxis(cam->transform());
}

bool VirtualLookArea::plausibleStep(float mm, float speed, float seconds) {
    // From rest over a 1/60 s frame the speed can reach 1000 mm/s, giving a reach of 16.7 mm; with
    // margin and slack, steps up to about 31 mm pass.
    const float reach = (speed + kFingerAcceleration * seconds) * seconds;
    return mm <= reach * kStepMargin + kStepSlackMm;
}

void VirtualLookArea::onPointerDown(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    if (lookAreaRT &&
        RectTransformUtility::screenPointToLocalPointInRectangle(*lookAreaRT, e.position,
                                                                 e.pressEventCamera.get(), posLA) &&
        lookAreaRT->rect().contains(posLA)) {
        indexLA = e.pointerId;
        // Only the look finger's own press moves the reference: another finger landing elsewhere must not
        // cost the look finger a step.
        lastPos = e.position;
        // A new press is judged as a finger at rest, not by the speed of the previous drag.
        m_fingerSpeed = 0.0f;
    }
}

void VirtualLookArea::onDrag(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled() || e.pointerId != indexLA) return;
    engine::Vector2 delta = e.position - lastPos;
    // The floor of 1 ms keeps the division below finite when the frame time is zero.
    const float seconds = std::max(engine::Time::deltaTime(), 1e-3f);
    const float mm =
        glm::length(delta) / engine::ui::Screen::density() / engine::ui::Screen::kPixelsPerMillimetre;
    if (plausibleStep(mm, m_fingerSpeed, seconds)) {
        m_fingerSpeed = mm / seconds;
    } else {
        // Farther than a finger goes in a frame: a lost event, not a move.
        delta = engine::Vector2(0.0f);
        m_fingerSpeed = 0.0f;
    }
    // Turn by distance on the glass: density-independent pixels, the same per centimetre on any phone.
    delta /= engine::ui::Screen::density();
    if (cam) {
        // Vertical drag pitches and horizontal drag yaws: 100 density-independent pixels at a
        // lookSpeed of 0.43 give 43 degrees. Yaw about the axis of a pitched camera also brings in
        // roll, hence the FixCameraZAxis call straight after.
        cam->transform().rotate({-delta.y * lookSpeed, delta.x * lookSpeed, 0.0f}, engine::Space::Self);
        FixCameraZAxis();
    }
    // The reference moves on even after a rejected step; otherwise the same jump would be measured
    // again on the next drag.
    lastPos = e.position;
}

void VirtualLookArea::onPointerUp(engine::ui::PointerEventData& e) {
    if (isActiveAndEnabled() && e.pointerId == indexLA) {
        indexLA = kNoPointer;
        m_fingerSpeed = 0.0f;
    }
}

} // namespace game
