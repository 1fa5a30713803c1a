#pragma once
#include "engine/audio/AudioVoice.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

/// Where an AudioDevice's mix goes.
enum class AudioOutput {
    /// The system's default output device. Where there is none (CI, no sound card) the device mixes
    /// silently instead, in step with update(), so voices start, end and free themselves as usual.
    Default,
    /// No output: the mix is made only when render() asks for it (unit tests, offline capture).
    Loopback,
};

/// Settings of an AudioDevice, fixed when it is made.
struct AudioDeviceSettings {
    AudioOutput output = AudioOutput::Default;
    int frequency = 44100; ///< Hz; the mixing rate of a loopback device (a real device keeps its own)
    int maxVoices = 32;    ///< voices that may sound at once, 1 or more
};

/// The audio output (OpenAL): a pool of voices that play clips in 2D or at a world position, heard
/// by one listener. One per app; it mixes on its own where there is a device, and update() must run
/// once a frame to give finished voices back. Single-threaded, like the rest of the engine.
///
/// The master volume and the list of started clips are process-wide: they outlive every device and
/// scene, and work even when no device could be opened.
class AudioDevice {
public:
    /// Opens the output the settings name; never fails: without OpenAL or a device it stays silent.
    explicit AudioDevice(const AudioDeviceSettings& settings = {});
    /// Stops every voice and closes the device.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// True when the mix reaches a real output device (false for loopback and silent devices).
    bool hasOutput() const;
    /// True for a device made with AudioOutput::Loopback.
    bool isLoopback() const;
    /// Mixing rate in Hz.
    int frequency() const;
    /// Size of the voice pool.
    int maxVoices() const;

    /// The master volume, 0 (silent) to 1 (full): OpenAL's listener gain, scaling every sound of the
    /// app. Starts at 1 and keeps its value for the run of the app, across scenes and devices.
    static void setMasterVolume(float volume);
    static float masterVolume();

    /// Places the listener: world position (m) and facing, in the engine's left-handed frame (+Z
    /// forward, +Y up); forward and up need not be unit length. Starts at the origin facing +Z.
    void setListenerPose(Vector3 position, Vector3 forward, Vector3 up);
    /// The same from a rotation: forward = rotation * +Z, up = rotation * +Y.
    void setListenerPose(Vector3 position, Quaternion rotation);

    /// Starts `clip` on a free voice; when every voice is busy, the oldest non-looping one is taken
    /// over. Returns the invalid voice when nothing could start (every voice loops, no OpenAL, an
    /// empty clip). The start is recorded in drainStartedClips() either way. The voice keeps the clip
    /// alive while it plays. Stereo clips always play unpositioned (OpenAL places mono sounds only).
    AudioVoice play(std::shared_ptr<const AudioClip> clip, const AudioVoiceSettings& settings = {});
    /// Plays `clip` once at a world position at `volume` (0 to 1): a one-shot nobody needs to stop,
    /// whose voice is given back when the clip ends.
    AudioVoice playOneShotAt(std::shared_ptr<const AudioClip> clip, Vector3 position, float volume = 1.0f);

    /// Stops a voice at once and gives it back; a stale voice is ignored.
    void stop(AudioVoice voice);
    /// Stops every voice.
    void stopAll();
    /// True while the voice is sounding; false once it ended, was stopped or taken over.
    bool isPlaying(AudioVoice voice) const;
    /// Changes a playing voice; each is ignored for a stale voice. Ranges as in AudioVoiceSettings.
    void setVolume(AudioVoice voice, float volume);
    void setPitch(AudioVoice voice, float pitch);
    void setLoop(AudioVoice voice, bool loop);
    /// Moves a spatial voice (world position, m).
    void setPosition(AudioVoice voice, Vector3 position);
    /// Voices in use: playing, or ended but not yet given back by update() or the next play().
    int activeVoiceCount() const;

    /// Once a frame: gives finished voices back and lets go of buffers of clips nobody holds. A silent
    /// device also mixes `dt` seconds (unscaled frame time) so that voices end on time.
    void update(float dt);

    /// Loopback only: mixes the next `frames` frames and returns them interleaved (left, right),
    /// floats nominally -1 to 1.
    std::vector<float> render(int frames);

    /// Names of the clips started since the last drain, oldest first, one entry per start (whether
    /// or not any device could play it); empties the list. The scenario runner writes it into dumps.
    static std::vector<std::string> drainStartedClips();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
