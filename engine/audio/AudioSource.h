#pragma once
#include "engine/audio/AudioVoice.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class AudioClip;
class AudioSystem;

/// Plays clips from its object, in 2D or at the object's position, on the app's audio device.
/// Whether it is playing follows the frame clock, not the sound card: a clip plays for its length
/// divided by the pitch, in frame time, so runs repeat the same on every machine. Disabling the
/// component or its object stops it. Owned by its object.
class AudioSource final : public Component {
    GW_REFLECT(AudioSource);
    AudioSource();
    ~AudioSource() override;

    /// What play() plays; a shared asset ("sounds/shot.ogg").
    std::shared_ptr<AudioClip> clip;
    /// Gain, 0 to 1, before the master volume; changes reach what is playing at the end of the frame.
    float volume = 1.0f;
    /// Playback-rate factor (2 = an octave up and twice as fast), above 0; changes as volume does.
    float pitch = 1.0f;
    /// play() repeats the clip until stopped; may be switched while playing.
    bool loop = false;
    /// Starts the clip each time the component is enabled (so when its scene loads).
    bool playOnAwake = true;
    /// 0: 2D, heard as is wherever the listener is; 1: 3D, at the object's position, panned and faded
    /// with distance. Values between draw the sound toward the listener. Fixed when a sound starts.
    float spatialBlend = 0.0f;
    /// m; a 3D sound is at full volume within it, then falls as minDistance / distance.
    float minDistance = 1.0f;
    /// m; a 3D sound stops getting quieter beyond it.
    float maxDistance = 500.0f;

    /// Starts `clip` from its beginning, ending whatever play() started before (one-shots go on).
    /// Does nothing without a clip or while the component is not active and enabled.
    void play();
    /// Stops everything this source plays, one-shots included.
    void stop();
    /// True while a clip started by play() or playOneShot() has not reached its end in frame time
    /// (a looping one until stopped).
    bool isPlaying() const;
    /// Plays `clip` once, on top of whatever plays, at volume * `volumeScale`; leaves `clip` (the
    /// field) alone. Does nothing for a null clip or while the component is not active and enabled.
    void playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    /// Plays `clip` once at a world position (m) at `volume` (0 to 1): a new object "One shot audio"
    /// in the open scene, carrying a 3D source, that destroys itself when the clip has played.
    /// Without a running scene the sound plays on the device directly.
    static void playClipAtPoint(std::shared_ptr<AudioClip> clip, Vector3 position, float volume = 1.0f);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;

    /// One sound this source started.
    struct Sound {
        std::shared_ptr<const AudioClip> clip;
        AudioVoice voice;
        std::uint32_t device = 0; ///< Audio::deviceGeneration() it was started on
        float volumeScale = 1.0f;
        float playhead = 0.0f; ///< s into the clip
        float lastTime = 0.0f; ///< frame time the playhead was last moved to
        bool loops = false;
    };

    Sound startSound(std::shared_ptr<const AudioClip> clip, float volumeScale, bool loops);
    void silence(Sound& sound);
    bool sounding(const Sound& sound, float now) const;
    /// Once a frame from the system: moves playheads, drops ended sounds and brings the voices up to
    /// date with the fields and the object's position.
    void refresh(float now, Vector3 listenerPosition);
    Vector3 voicePosition(Vector3 listenerPosition) const;
    void attach();
    void detach();

    std::optional<Sound> m_main;   ///< what play() started
    std::vector<Sound> m_oneShots; ///< what playOneShot() started, oldest first
    AudioSystem* m_system = nullptr;
};

} // namespace engine
