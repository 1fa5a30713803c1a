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
///
/// A clip made by open() may still be decoding: its length is then the one its file states, and asking
/// for its samples finishes the decode first, so it reads the same as a clip decoded whole. A device
/// plays such a clip from what is decoded so far and decodes on ahead of what it plays.
class AudioClip : public Asset {
public:
    /// Most channels a clip may have.
    static constexpr int kMaxChannels = 2;

    ~AudioClip() override;

    /// Loads a WAV (any PCM or float encoding SDL reads) or an Ogg Vorbis file, told apart by content.
    /// The name is the file name without folder and extension ("sounds/shot.wav" -> "shot").
    /// A missing, unreadable or undecodable file, or one with more than two channels, gives an error
    /// that names the path.
    static AudioClipLoadResult load(const std::string& path);
    /// Decodes a WAV or Ogg Vorbis file already in memory; `name` names the clip and stands for the
    /// source in messages.
    static AudioClipLoadResult fromMemory(std::span<const std::uint8_t> bytes, const std::string& name);
    /// Like load(), but an Ogg Vorbis file's samples are decoded later: a share each frame by
    /// decodePending(), as far as a voice playing it needs, or the rest at once when the samples are
    /// first asked for. Only
    /// its first header is read now, so a file whose later data is broken opens; its decode then logs
    /// an error naming the path and leaves the clip silent. WAV files are read whole, as by load().
    static AudioClipLoadResult open(const std::string& path);
    /// open() for a file already in memory (copied); `name` as for fromMemory().
    static AudioClipLoadResult openMemory(std::span<const std::uint8_t> bytes, const std::string& name);
    /// Decodes clips made by open(), oldest first, until about `frames` frames (samples per channel)
    /// are done in all; a clip nobody holds any more is dropped undecoded, and so is one over 8 s long
    /// (music, ambience), which only the voice playing it decodes, as far as it has played. True while
    /// any are left.
    static bool decodePending(std::size_t frames);

    /// A clip from samples made in code: `channels` 1 or 2, `frequency` in Hz (above 0), `samples`
    /// interleaved with a whole number of frames.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int channels, int frequency,
                                                  std::vector<float> samples);

    /// 1 (mono) or 2 (stereo; left first).
    int channels() const { return m_channels; }
    /// Sample rate in Hz.
    int frequency() const { return m_frequency; }
    /// Samples per channel (frames); while decoding, the count the file states.
    std::size_t frameCount() const;
    /// Duration in seconds.
    float length() const;
    /// Every sample, interleaved; frameCount() * channels() values.
    std::span<const float> samples() const;
    /// False while a clip made by open() has samples left to decode.
    bool isDecoded() const { return m_pending == nullptr; }
    /// The samples decoded so far, decoding nothing more: all of them once isDecoded().
    std::span<const float> decodedSamples() const { return m_samples; }
    /// Decodes on until at least `frames` frames are there, or the clip is whole.
    void decodeAhead(std::size_t frames) const;

private:
    struct Pending;

    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);
    static AudioClipLoadResult decodeNow(std::span<const std::uint8_t> bytes, const std::string& source,
                                         std::string name);
    static AudioClipLoadResult decodeLater(std::vector<std::uint8_t> bytes, const std::string& source,
                                           std::string name);
    static AudioClipLoadResult openOgg(std::vector<std::uint8_t> bytes, const std::string& source,
                                       std::string name);
    /// Decodes on, taking what it does from `budget` (frames); true once the clip is whole or has failed.
    /// A failure goes into `error` where given, else into the log.
    bool decodeSome(std::size_t& budget, std::string* error) const;
    void finishDecoding() const;

    int m_channels = 0;
    int m_frequency = 0;
    std::size_t m_statedFrames = 0; ///< the length the file states, until the decode knows
    // Filled in by the decode; from outside the clip reads as if decoded whole when made.
    mutable std::vector<float> m_samples;
    mutable std::unique_ptr<Pending> m_pending;
};

} // namespace engine
