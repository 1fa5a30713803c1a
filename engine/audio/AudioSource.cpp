/*
 * Turns the component's fields into voices on the shared audio device, while working out from
 * frame time alone whether a sound is still playing. play() and playOneShot() make Sound records
 * through startSound(); refresh(), called once a frame by AudioSystem, moves their playheads,
 * hands the current volume, pitch and position to their voices and drops the records that have
 * ended. Each record remembers the device generation it was started on, and its voice is touched
 * only while that generation is current. attach() and detach() keep the source registered with its
 * scene's system, which holds a plain pointer to it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The device's floor too: a pitch of 0 would hold a sound forever.
constexpr float kMinPitch = 0.01f;

// Sounds are timed by the frame clock, never by the sound card, so that every machine agrees on
// when a sound ends.
float frameClock() {
    return Time::realtimeSinceStartup();
}

// Lets silence() and refresh() leave the device alone when none is open; startSound() goes to
// Audio::device() directly instead.
AudioDevice* openDevice() {
    return Audio::isOpen() ? &Audio::device() : nullptr;
}

} // namespace

GW_DEFINE_TYPE(AudioSource)

void AudioSource::reflect(TypeBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .range(0, 1)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .range(0, 1)
        .field("minDistance", &AudioSource::minDistance)
        .atLeast(0)
        .field("maxDistance", &AudioSource::maxDistance)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop);
}

AudioSource::AudioSource() = default;

// The system holds a plain pointer to this source, so it must be unregistered before its memory
// goes. If the system was destroyed first, it has already cleared m_system and detach() does
// nothing.
AudioSource::~AudioSource() {
    stop();
    detach();
}

void AudioSource::onEnable() {
    attach();
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
    detach();
}

// Called by play() and playOneShot() as well as onEnable(), so it must be repeatable: without the
// early return the source would be listed twice.
void AudioSource::attach() {
    if (m_system) return;
    m_system = &gameObject().scene().system<AudioSystem>();
    m_system->add(*this);
}

void AudioSource::detach() {
    if (!m_system) return;
    m_system->remove(*this);
    m_system = nullptr;
}

// Slides the voice along the line from listener to object. With the listener at x = 0, the object
// at x = 10 and a blend of 0.25, the voice sits at x = 2.5; a blend of 0 puts it on the listener.
Vector3 AudioSource::voicePosition(Vector3 listenerPosition) const {
    const Vector3 own = transform().position();
    const float blend = math::clamp01(spatialBlend);
    if (blend >= 1.0f) return own;
    return listenerPosition + (own - listenerPosition) * blend;
}

// Builds a full record even when the device returns the invalid voice, so isPlaying() and the
// sound's end keep the same timing with or without audible output. The playhead starts at 0,
// counted from the current frame time.
AudioSource::Sound AudioSource::startSound(std::shared_ptr<const AudioClip> sound, float volumeScale,
                                           bool loops) {
    AudioDevice& device = Audio::device();
    Sound s;
    s.device = Audio::deviceGeneration();
    s.volumeScale = volumeScale;
    s.lastTime = frameClock();
    s.loops = loops;

    AudioVoiceSettings settings;
    settings.spatial = spatialBlend > 0.0f;
    settings.position = voicePosition(m_system ? m_system->listenerPosition() : Vector3(0.0f));
    // The product is clamped, not its factors: a volume of 0.5 with a scale of 3 gives 1, not 1.5.
    settings.volume = std::clamp(volume * volumeScale, 0.0f, 1.0f);
    settings.pitch = std::max(pitch, kMinPitch);
    settings.loop = loops;
    settings.minDistance = minDistance;
    settings.maxDistance = maxDistance;
    // `sound` is passed on here before the next line moves it into the record; the other way round
    // the device would get a null clip.
    s.voice = device.play(sound, settings);
    s.clip = std::move(sound);
    return s;
}

// A voice is only meaningful on the device that issued it. After a reopen the same slot and
// generation numbers could belong to another sound, so a record from an earlier device is left
// alone.
void AudioSource::silence(Sound& sound) {
    if (AudioDevice* device = openDevice(); device && sound.device == Audio::deviceGeneration())
        device->stop(sound.voice);
}

// Projects the playhead to `now` without storing it, so the answer is right between refreshes. At
// a playhead of 1.5 s, 0.2 s later and at pitch 2, the sound is at 1.9 s: still playing in a 2 s
// clip, over in a 1.8 s one. A clip without a positive length counts as ended, even when looping.
bool AudioSource::sounding(const Sound& sound, float now) const {
    const float length = sound.clip->length();
    if (!(length > 0.0f)) return false;
    if (sound.loops) return true;
    return sound.playhead + std::max(now - sound.lastTime, 0.0f) * std::max(pitch, kMinPitch) < length;
}

void AudioSource::play() {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource.play(): '" + name() + "' is not active and enabled; nothing plays");
        return;
    }
    attach();
    // The old voice must be stopped before its record is overwritten, as the record holds the
    // handle needed to stop it.
    if (m_main) silence(*m_main);
    m_main = startSound(clip, 1.0f, loop);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Log::warning("AudioSource.playOneShot(): '" + name() + "' is not active and enabled; nothing plays");
        return;
    }
    attach();
    m_oneShots.push_back(startSound(std::move(oneShot), volumeScale, false));
}

// Voices are silenced first, while the records still hold their handles.
void AudioSource::stop() {
    if (m_main) silence(*m_main);
    for (Sound& s : m_oneShots)
        silence(s);
    m_main.reset();
    m_oneShots.clear();
}

bool AudioSource::isPlaying() const {
    const float now = frameClock();
    if (m_main && sounding(*m_main, now)) return true;
    return std::any_of(m_oneShots.begin(), m_oneShots.end(),
                       [&](const Sound& s) { return sounding(s, now); });
}

void AudioSource::refresh(float now, Vector3 listenerPosition) {
    AudioDevice* device = openDevice();
    const std::uint32_t generation = Audio::deviceGeneration();
    const float rate = std::max(pitch, kMinPitch);
    const Vector3 position = voicePosition(listenerPosition);

    // False once the sound has ended; the device lets its voice go on its own.
    auto advance = [&](Sound& s) {
        const float length = s.clip->length();
        if (!(length > 0.0f)) return false;
        // Only the time since the last move is added, at the current pitch, so a pitch change
        // affects the rest of the sound and not the part already played. A clock reading earlier
        // than lastTime adds nothing.
        s.playhead += std::max(now - s.lastTime, 0.0f) * rate;
        s.lastTime = now;
        if (s.loops)
            s.playhead = std::fmod(s.playhead, length);
        else if (s.playhead >= length)
            return false;
        if (device && s.device == generation) {
            device->setVolume(s.voice, std::clamp(volume * s.volumeScale, 0.0f, 1.0f));
            device->setPitch(s.voice, rate);
            device->setPosition(s.voice, position);
        }
        return true;
    };

    if (m_main) {
        // Switching the loop off lets the pass under way finish.
        if (m_main->loops != loop) {
            m_main->loops = loop;
            if (device && m_main->device == generation) device->setLoop(m_main->voice, loop);
        }
        if (!advance(*m_main)) m_main.reset();
    }
    // The predicate also does the advancing, and it runs once per one-shot, so each playhead moves
    // once a frame.
    std::erase_if(m_oneShots, [&](Sound& s) { return !advance(s); });
}

void AudioSource::playClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume) {
    if (!clip) return;
    Scene* scene = SceneManager::instance().activeScene();
    if (!scene || !scene->isRunning()) {
        Audio::device().playOneShotAt(std::move(clip), position, std::clamp(volume, 0.0f, 1.0f));
        return;
    }
    GameObject& holder = scene->createObject("One shot audio");
    holder.transform().setPosition(position);
    auto* source = holder.addComponent<AudioSource>();
    // The clip is started by the explicit play() below; left on, enabling the holder again would
    // start it another time.
    source->playOnAwake = false;
    source->spatialBlend = 1.0f;
    source->volume = volume;
    // Copied, not moved, because the clip's length is still needed for the delay before the holder
    // is destroyed. The pitch stays at 1, so that length is also the playing time.
    source->clip = clip;
    source->play();
    // Timed by the frame clock like every sound here, so the holder goes when its sound has ended.
    scene->destroy(holder, clip->length());
}

} // namespace engine
