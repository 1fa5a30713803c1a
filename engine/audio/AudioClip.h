#pragma once
#include "engine/scene/Asset.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

/// Outcome of loading a clip: the clip, or an empty pointer and a message naming the source.
struct AudioClipLoadResult {
    std::shared_ptr<AudioClip> clip;
    std::string error;

    bool ok() const { return clip != nullptr; }
};

/// A sound held in memory as 32-bit float samples, -1 to 1, interleaved by channel (mono or stereo).
/// An asset: shared through std::shared_ptr, its samples never change after it is made, and one clip
/// may play on any number of voices and devices at once.
class AudioClip : public Asset {
public:
    /// Most channels a clip may have.
    static constexpr int kMaxChannels = 2;

    /// Loads a WAV (any PCM or float encoding SDL reads) or an Ogg Vorbis file, told apart by content.
    /// The name is the file name without folder and extension ("sounds/shot.wav" -> "shot").
    /// A missing, unreadable or undecodable file, or one with more than two channels, gives an error
    /// that names the path.
    static AudioClipLoadResult load(const std::string& path);
    /// Decodes a WAV or Ogg Vorbis file already in memory; `name` names the clip and stands for the
    /// source in messages.
    static AudioClipLoadResult fromMemory(std::span<const std::uint8_t> bytes, const std::string& name);
    /// A clip from samples made in code: `channels` 1 or 2, `frequency` in Hz (above 0), `samples`
    /// interleaved with a whole number of frames.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int channels, int frequency,
                                                  std::vector<float> samples);

    /// 1 (mono) or 2 (stereo; left first).
    int channels() const { return m_channels; }
    /// Sample rate in Hz.
    int frequency() const { return m_frequency; }
    /// Samples per channel (frames).
    std::size_t frameCount() const { return m_channels > 0 ? m_samples.size() / m_channels : 0; }
    /// Duration in seconds.
    float length() const;
    /// Every sample, interleaved; frameCount() * channels() values.
    std::span<const float> samples() const { return m_samples; }

private:
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    int m_channels = 0;
    int m_frequency = 0;
    std::vector<float> m_samples;
};

} // namespace engine
