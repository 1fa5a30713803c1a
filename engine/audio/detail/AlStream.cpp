/*
 * Plays a clip through a short queue of OpenAL buffers, so it can sound while the rest is still
 * being decoded. start() fills the queue; pump() takes played buffers back, refills them and
 * restarts a source that ran dry; done() tells when there is nothing left to queue. m_queuedFrames
 * is the read position in the clip, and m_free holds the buffers that are not queued.
 */
#include "engine/audio/detail/AlStream.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifndef AL_FORMAT_MONO_FLOAT32 // AL_EXT_float32's formats, used only where the extension is present
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_FORMAT_STEREO_FLOAT32 0x10011
#endif

namespace engine::detail {

bool fillAlBuffer(ALuint buffer, std::span<const float> samples, int channels, int rate, bool floatBuffers) {
    const bool stereo = channels == 2;
    if (floatBuffers) {
        alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(float)), rate);
    } else {
        // Samples are clamped before scaling, since a value beyond full scale would not fit 16
        // bits: 1.5 becomes 32767, and -1 becomes -32767.
        std::vector<std::int16_t> pcm(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), rate);
    }
    return alGetError() == AL_NO_ERROR;
}

// Rewinds the read position but not m_queued, so a stream used before needs reset() first. Returns
// false when nothing could be queued, as for an empty clip. Starting the source is left to the
// caller: pump() only restarts one that is in AL_STOPPED, and a source not yet played is in
// AL_INITIAL.
bool AlStream::start(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers) {
    m_queuedFrames = 0;
    feed(source, clip, loop, floatBuffers);
    return m_queued > 0;
}

// A loop goes on from the clip's start in the same queue, so its seam is as tight as within a buffer.
void AlStream::feed(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers) {
    const auto channels = static_cast<std::size_t>(clip.channels());
    while (m_queued < kChunks) {
        clip.decodeAhead(m_queuedFrames + kChunkFrames);
        const std::span<const float> decoded = clip.decodedSamples();
        const std::size_t have = decoded.size() / channels;
        // decodeAhead() stops short only at the clip's end.
        if (m_queuedFrames >= have) {
            // The check for zero frames keeps a looping clip without samples from rewinding here
            // forever.
            if (!loop || have == 0) break;
            m_queuedFrames = 0;
            continue;
        }
        const std::size_t frames = std::min(kChunkFrames, have - m_queuedFrames);
        if (m_free.empty()) {
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR) break;
            m_buffers.push_back(buffer);
            m_free.push_back(buffer);
        }
        const ALuint buffer = m_free.back();
        // The buffer leaves m_free only once it is filled, so after a failure it stays available
        // for the next feed().
        if (!fillAlBuffer(buffer, decoded.subspan(m_queuedFrames * channels, frames * channels),
                          clip.channels(), clip.frequency(), floatBuffers))
            break;
        m_free.pop_back();
        alSourceQueueBuffers(source, 1, &buffer);
        ++m_queued;
        m_queuedFrames += frames;
    }
}

// Played buffers are unqueued before feed(), which needs them to refill the queue. The state is
// read after it, because OpenAL stops a source that runs out of buffers and it must be played
// again once there is new data.
void AlStream::pump(ALuint source, const AudioClip& clip, bool loop, bool floatBuffers) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        m_free.push_back(buffer);
        --m_queued;
    }
    feed(source, clip, loop, floatBuffers);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (m_queued > 0 && state == AL_STOPPED) alSourcePlay(source);
}

// True means everything has been queued, not heard: the last buffers may still be playing.
bool AlStream::done(const AudioClip& clip, bool loop) const {
    if (!clip.isDecoded()) return false;
    const std::size_t frames = clip.decodedSamples().size() / static_cast<std::size_t>(clip.channels());
    // A clip whose decode failed has nothing more to give, looping or not.
    return frames == 0 || (!loop && m_queuedFrames >= frames);
}

// Marks all buffers as free without unqueuing them, so the source must have released them already;
// OpenAL refuses to refill a buffer that is still queued.
void AlStream::reset() {
    m_free = m_buffers;
    m_queued = 0;
    m_queuedFrames = 0;
}

// The source must have let go of the buffers here too, as OpenAL does not delete buffers in use.
void AlStream::destroy() {
    if (!m_buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(m_buffers.size()), m_buffers.data());
    m_buffers.clear();
    m_free.clear();
    m_queued = 0;
}

} // namespace engine::detail
