/*
 * Moves a button plate and switches the doors linked to it. A trigger event from an object tagged
 * Box sets the plate's direction and then drives the doors, while update slides the plate by
 * itself frame by frame. The link runs through the PressureButton found from the plate upwards:
 * doors whose id equals its id respond, and it also supplies the sounds.
 */
#include "game/mechanisms/ActualButton.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/Door.h"
#include "game/mechanisms/PressureButton.h"

namespace game {

GW_DEFINE_TYPE(ActualButton)
void ActualButton::reflect(engine::TypeBuilder<ActualButton>& b) {
    b.field("buttonspeed", &ActualButton::buttonspeed).field("goingup", &ActualButton::goingup);
}

void ActualButton::update() {
    engine::Transform& t = transform();
    engine::Vector3 p = t.localPosition();
    const float d = buttonspeed * engine::Time::deltaTime();
    // The clamps hold the plate at its end positions however long a frame lasts, so it can keep
    // being driven at rest.
    if (goingup) {
        p.y += d;
        if (p.y >= kReleasedY) p.y = kReleasedY;
    } else {
        p.y -= d;
        if (p.y <= kPressedY) p.y = kPressedY;
    }
    t.setLocalPosition(p);
}

void ActualButton::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Box")) return;
    goingup = false;
    drive(true);
}

void ActualButton::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("Box")) return;
    goingup = true;
    drive(false);
}

void ActualButton::drive(bool open) {
    PressureButton* button = gameObject().getComponentInParent<PressureButton>();
    // Without the button there is no id to match, so no door changes; the plate still moves,
    // because its direction was set before this call.
    if (!button) {
        m_faults.report(gameObject(), "ActualButton: no PressureButton on the plate or above it");
        return;
    }
    // A fresh search at every event: doors may come and go, and nothing is registered.
    for (engine::GameObject* o : gameObject().scene().findGameObjectsWithTag("Door")) {
        Door* door = o->getComponent<Door>();
        // A tagged object lacking the component is reported and passed over, so the remaining
        // doors still respond.
        if (!door) {
            m_faults.reportMissingComponent(*o, "Door", "Door");
            continue;
        }
        // Several doors may share an id and all of them respond. If none matches, no switch sound
        // plays either.
        if (door->id != button->id) continue;
        door->opening = open;
        door->PlayDoorAudio();
        // Restarted once per door, so it is heard once from its start however many doors there are.
        button->playSwitchSound(open ? button->pressaudio : button->unpressaudio);
    }
}

} // namespace game
