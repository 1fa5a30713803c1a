#pragma once
#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"

#include <cstddef>
#include <vector>

namespace engine {

class AudioListener;
class AudioSource;

/// The scene's audio: knows its sources and listeners (they register while enabled), and once a
/// frame, after the late updates, places the device's listener at the first enabled listener, brings
/// playing voices up to date with their sources and runs the device's update with the frame time.
/// Made on first use by those components; owned by the scene.
class AudioSystem final : public SceneSystem {
public:
    /// Frames of sound decoded each frame over every clip still decoding (AudioClip::decodePending()):
    /// about 0.7 s of audio, well ahead of anything that plays, yet a small share of a phone's frame.
    static constexpr std::size_t kDecodeFramesPerFrame = 32768;

    explicit AudioSystem(Scene& scene);
    ~AudioSystem() override;

    /// After rendering's systems in each phase; only the late-frame hook is used.
    int order() const override { return 3000; }
    void lateFrame() override;

    /// The listener in effect: the first registered one that is active and enabled, or null.
    AudioListener* activeListener() const;
    /// World position (m) of the listener in effect, else where the last one was (the origin at first).
    Vector3 listenerPosition() const;

    /// Registered components, in registration order.
    const std::vector<AudioSource*>& sources() const { return m_sources; }
    const std::vector<AudioListener*>& listeners() const { return m_listeners; }

    // Registration, by the components themselves.
    void add(AudioSource& source);
    void remove(AudioSource& source);
    void add(AudioListener& listener);
    void remove(AudioListener& listener);

private:
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;
    Vector3 m_lastListenerPosition{0, 0, 0};
};

} // namespace engine
