/*
 * Keeps plain pointers to the scene's registered sources and listeners and drives them once a
 * frame. lateFrame() first decodes pending clips, then poses the device's listener, refreshes the
 * sources against that position and updates the device last, so the update sees this frame's voice
 * settings.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

#include "engine/core/Containers.h"

#include <algorithm>

namespace engine {

AudioSystem::AudioSystem(Scene& scene) : SceneSystem(scene) {}

// A source may outlive the system; with its pointer cleared, its later detach() does nothing
// instead of calling into a destroyed object.
AudioSystem::~AudioSystem() {
    for (AudioSource* s : m_sources)
        s->m_system = nullptr;
}

void AudioSystem::add(AudioSource& source) {
    m_sources.push_back(&source);
}
void AudioSystem::remove(AudioSource& source) {
    eraseFirst(m_sources, source);
}
void AudioSystem::add(AudioListener& listener) {
    m_listeners.push_back(&listener);
}
void AudioSystem::remove(AudioListener& listener) {
    eraseFirst(m_listeners, listener);
}

AudioListener* AudioSystem::activeListener() const {
    for (AudioListener* l : m_listeners)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

Vector3 AudioSystem::listenerPosition() const {
    if (AudioListener* l = activeListener()) return l->transform().position();
    return m_lastListenerPosition;
}

void AudioSystem::lateFrame() {
    AudioClip::decodePending(kDecodeFramesPerFrame);
    AudioDevice& device = Audio::device();
    // With no active listener the device keeps its last pose, and sources blend toward the
    // matching stored position.
    if (AudioListener* l = activeListener()) {
        const Transform& t = l->transform();
        m_lastListenerPosition = t.position();
        device.setListenerPose(m_lastListenerPosition, t.rotation());
    }
    // Read once, so that every source advances to the same moment.
    const float now = Time::realtimeSinceStartup();
    for (AudioSource* s : m_sources)
        s->refresh(now, m_lastListenerPosition);
    device.update(Time::deltaTime());
}

} // namespace engine
