#pragma once
#include <AL/al.h>

#include <cstddef>
#include <span>
#include <vector>

namespace engine {
class AudioClip;
}

namespace engine::detail {

/// Fills an OpenAL buffer with interleaved float samples, as floats where the device takes them, else
/// as 16-bit integers. False when OpenAL refused.
bool fillAlBuffer(ALuint buffer, std::span<const float> samples, int channels, int rate, bool floatBuffers);

/// One voice's queue of buffers for a clip that was still decoding when it started: the clip goes to the
/// source a chunk at a time, decoded on just ahead of what plays.
class AlStream {
public:
    /// Frames in one queued buffer, and buffers kept queued: about 0.75 s at 44.1 kHz, several frames'
    /// worth even at a slow frame rate.
    static constexpr std::size_t kChunkFrames = 8192;
    static constexpr int kChunks = 4;

    AlStream() = default;
    AlStream(const AlStream&) = delete;
    AlStream& operator=(const AlStream&) = delete;
    AlStream(AlStream&&) = default;
    AlStream& operator=(AlStream&&) = default;

    /// Queues the clip's first chunks on `source` (its own buffer already unset). False if nothing could be.
    bool start(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers);
    /// Once a frame: takes back what the source has played, queues what follows, and starts the source
    /// again where a long frame let it run dry.
    void pump(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers);
    /// True once the last pass through the clip is queued (never while looping, unless the clip failed).
    bool done(const AudioClip& clip, bool loop) const;
    /// Forgets the queue once the source has let go of its buffers; they are kept for the next stream.
    void reset();
    /// Deletes the buffers (the source must hold none).
    void destroy();

private:
    void feed(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers);

    std::size_t m_queuedFrames = 0; ///< frames of this pass through the clip handed to the source
    int m_queued = 0;               ///< buffers in the source's queue
    std::vector<ALuint> m_buffers;
    std::vector<ALuint> m_free;
};

} // namespace engine::detail
