/*
 * Joins the scene's AudioSystem while enabled and passes the static volume calls on to
 * AudioDevice's process-wide master volume, so it keeps no volume of its own.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(AudioListener)

void AudioListener::reflect(TypeBuilder<AudioListener>& b) {
    (void)b;
}

AudioListener::AudioListener() = default;
AudioListener::~AudioListener() = default;

void AudioListener::onEnable() {
    gameObject().scene().system<AudioSystem>().add(*this);
}

void AudioListener::onDisable() {
    // The lookup may give null, and then there is nothing to leave.
    if (auto* system = gameObject().scene().findSystem<AudioSystem>()) system->remove(*this);
}

float AudioListener::volume() {
    return AudioDevice::masterVolume();
}

void AudioListener::setVolume(float volume) {
    AudioDevice::setMasterVolume(volume);
}

} // namespace engine
