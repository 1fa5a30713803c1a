/*
 * Moves the door's parts by a frame-time step towards the side chosen by `opening`, which other
 * code writes directly. There is no separate moving or resting state: update() steps the parts in
 * every frame and the limits hold them at the end. The sound is not tied to the motion and plays
 * when PlayDoorAudio() is called. Handles left empty are reported in start() and skipped
 * afterwards, so the remaining parts still work.
 */
#include "game/mechanisms/Door.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(Door)
void Door::reflect(engine::TypeBuilder<Door>& b) {
    b.field("id", &Door::id)
        .field("opening", &Door::opening)
        .field("door", &Door::door)
        .field("doorleft", &Door::doorleft)
        .field("doorright", &Door::doorright)
        .field("audiosource", &Door::audiosource)
        .method("PlayDoorAudio", &Door::PlayDoorAudio);
}

void Door::start() {
    m_faults.requireAssigned(gameObject(), "Door",
                             {{"door", static_cast<bool>(door)},
                              {"doorleft", static_cast<bool>(doorleft)},
                              {"doorright", static_cast<bool>(doorright)},
                              {"audiosource", static_cast<bool>(audiosource)}});
}

void Door::PlayDoorAudio() {
    engine::AudioSource* source = audiosource.get();
    if (!source) return;
    source->stop();
    source->play();
}

void Door::update() {
    const float d = kSpeed * engine::Time::deltaTime();
    // Turns the target into a sign: the left panel moves against it, the right panel and the
    // lifting part with it. At 5 m/s the panels need 0.6 s for their 3 m and the lifting part
    // about 0.8 s for its 3.99 m.
    const float dir = opening ? 1.0f : -1.0f;
    // The limit tests are strict and an overshoot is put back on the whole limit position.
    if (engine::Transform* left = doorleft.get()) {
        left->translate({-dir * d, 0.0f, 0.0f});
        const float x = left->localPosition().x;
        // With dt = 0.1 the step is 0.5: a panel at -2.8 goes to -3.3 and is put back at -3. A
        // fully open panel also steps past the limit and returns within the same call.
        if (opening && x < -kPanelOpenX) left->setLocalPosition({-kPanelOpenX, 0.0f, 0.0f});
        if (!opening && x > 0.0f) left->setLocalPosition({0.0f, 0.0f, 0.0f});
    }
    if (engine::Transform* right = doorright.get()) {
        right->translate({dir * d, 0.0f, 0.0f});
        const float x = right->localPosition().x;
        if (opening && x > kPanelOpenX) right->setLocalPosition({kPanelOpenX, 0.0f, 0.0f});
        if (!opening && x < 0.0f) right->setLocalPosition({0.0f, 0.0f, 0.0f});
    }
    if (engine::Transform* lift = door.get()) {
        lift->translate({0.0f, dir * d, 0.0f});
        const float y = lift->localPosition().y;
        if (opening && y > kLiftOpenY) lift->setLocalPosition({0.0f, kLiftOpenY, 0.0f});
        if (!opening && y < kLiftClosedY) lift->setLocalPosition({0.0f, kLiftClosedY, 0.0f});
    }
}

} // namespace game
