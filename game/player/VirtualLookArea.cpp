/*
 * Turns the camera by the movement of one pointer between two drag events. A press inside the look
 * zone claims the pointer by its id, and each of its drags is measured from lastPos, which then
 * moves along; the release frees the id. FixCameraZAxis runs after each turn and also once a
 * frame.
 */
#include "game/player/VirtualLookArea.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "game/player/CameraUpright.h"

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

void VirtualLookArea::update() { FixCameraZAxis(); }

void VirtualLookArea::FixCameraZAxis() {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument.
    if (cam) game::FixCameraZAxis(cam->transform());
}

void VirtualLookArea::onPointerDown(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    if (lookAreaRT &&
        RectTransformUtility::screenPointToLocalPointInRectangle(*lookAreaRT, e.position, e.pressEventCamera.get(), posLA) &&
        lookAreaRT->rect().contains(posLA))
        indexLA = e.pointerId;
    // Every press moves the reference point, also one outside the look zone.
    lastPos = e.position;
}

void VirtualLookArea::onDrag(engine::ui::PointerEventData& e) {
    if (!isActiveAndEnabled() || e.pointerId != indexLA) return;
    engine::Vector2 delta = e.position - lastPos;
    // A jump is dropped, yet lastPos still moves to its end below, so the next drag is measured
    // from there and turns normally.
    if (glm::length(delta) > kMaxDragStep) delta = engine::Vector2(0.0f);
    if (cam) {
        // At speed 0.43 a drag of (10, 5) turns -2.15 degrees about x and 4.3 about y. Turns about
        // the camera's own axes can add up to a roll, hence the call that follows.
        cam->transform().rotate({-delta.y * lookSpeed, delta.x * lookSpeed, 0.0f}, engine::Space::Self);
        FixCameraZAxis();
    }
    lastPos = e.position;
}

void VirtualLookArea::onPointerUp(engine::ui::PointerEventData& e) {
    if (isActiveAndEnabled() && e.pointerId == indexLA) indexLA = kNoPointer;
}

} // namespace game
