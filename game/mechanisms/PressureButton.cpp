/*
 * Checks the switch's sound fields at start and plays its clips through one shared source, so a
 * new sound cuts off the one before.
 */
#include "game/mechanisms/PressureButton.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(PressureButton)
void PressureButton::reflect(engine::TypeBuilder<PressureButton>& b) {
    b.field("id", &PressureButton::id)
        .field("audiosource", &PressureButton::audiosource)
        .field("pressaudio", &PressureButton::pressaudio)
        .field("unpressaudio", &PressureButton::unpressaudio);
}

void PressureButton::start() {
    checkAssigned();
}

void PressureButton::checkAssigned() {
    m_faults.requireAssigned(gameObject(), "PressureButton",
                             {{"audiosource", static_cast<bool>(audiosource)},
                              {"pressaudio", pressaudio != nullptr},
                              {"unpressaudio", unpressaudio != nullptr}});
}

void PressureButton::playSwitchSound(const std::shared_ptr<engine::AudioClip>& clip) {
    engine::AudioSource* source = audiosource.get();
    if (!source || !clip) {
        // Checking again names whichever field is missing; the fault log reports an object once,
        // so repeated presses add no further lines.
        checkAssigned();
        return;
    }
    source->stop();
    // The clip is swapped only after the stop, and play then starts the new one.
    source->clip = clip;
    source->play();
}

} // namespace game
