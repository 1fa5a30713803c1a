/*
 * Plays clips through a pool of OpenAL sources, on the default output, on a loopback device that
 * renders on request, or on a silent loopback device whose clock update() drives. play() takes a
 * voice, gives its source either one buffer holding the whole clip or a stream fed in pieces, and
 * returns a slot and generation that later calls check through live(). update() has to run
 * regularly to feed streams and free ended voices and unused buffers. OpenAL acts on the current
 * context, so methods bind their device's context before al calls. Master volume and the list of
 * started clips are shared by all devices, without a lock.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/detail/AlStream.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
// The web's OpenAL plays through WebAudio and has no loopback device (and no alext.h): there only the
// real output opens, and a failed one is silence without a clock of its own.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define GW_AL_LOOPBACK 1
#else
// Impl::renderSamples needs this type even without alext.h; the pointer then stays null, since
// openLoopback() returns before setting it.
#define GW_AL_LOOPBACK 0
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <unordered_map>
#include <utility>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <unistd.h>
#define GW_AUDIO_QUIET_OPEN 1
#endif

namespace engine {

namespace {

// A silent device mixes only so that voices end on time; the lowest rate OpenAL Soft takes is enough.
constexpr int kSilentFrequency = 8000;
constexpr int kRenderChunkFrames = 1024;
// Nobody may drain the list in a normal run; keep it from growing without bound.
constexpr std::size_t kMaxStartedClips = 4096;
// OpenAL defines pitch only above 0, so lower requests are raised to this.
constexpr float kMinPitch = 0.01f;
// A clip still decoding when it starts streams; one this short is decoded to its end at once instead,
// which costs less than a frame's share of the decode.
constexpr std::size_t kStreamAboveFrames = 2 * detail::AlStream::kChunkFrames;

// State of the whole process rather than of one device; it can be read and set before the first
// device exists.
struct Shared {
    float masterVolume = 1.0f;
    std::deque<std::string> startedClips;
    // Not owned: the constructor adds the device and the destructor removes it, so the pointers
    // stay valid for setMasterVolume().
    std::vector<AudioDevice*> devices;
    bool reportedNoOutput = false;
};

// Never destroyed, so that a device outliving static destruction can still leave the list.
Shared& shared() {
    static Shared& s = *new Shared;
    return s;
}

// Once per run, and to stderr only: the engine log goes into scenario dumps, which must read the
// same on machines with and without a sound card.
void reportNoOutput(const char* text) {
    // One flag covers all texts: after the first message, a different one is dropped too.
    if (shared().reportedNoOutput) return;
    shared().reportedNoOutput = true;
    std::fprintf(stderr, "%s\n", text);
}

// At the limit the oldest name goes first, so the list keeps the latest 4096 starts.
void recordStart(const std::string& name) {
    auto& list = shared().startedClips;
    if (list.size() >= kMaxStartedClips) list.pop_front();
    list.push_back(name);
}

// Our world is left-handed with +Z forward, OpenAL's right-handed with -Z forward: mirror Z.
void toAl(Vector3 v, ALfloat out[3]) {
    // For example (1, 2, 3) becomes (1, 2, -3). Positions and directions both pass through here,
    // so they stay consistent with each other.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

ALCdevice* openDefaultDevice() {
#ifdef GW_AUDIO_QUIET_OPEN
    // Without a sound card ALSA and OpenAL print a screenful of probing errors to stderr; they say no
    // more than the one log line we write, so stderr is muted while the device opens.
    std::fflush(stderr);
    // A second descriptor for the real stderr, needed to put it back afterwards; -1 if there is
    // none to copy.
    const int saved = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Muting depends on holding the saved copy, because without it stderr could not be restored.
    // The redirection acts on the descriptor, so it covers the whole process while the device
    // opens.
    const bool muted = saved >= 0 && devNull >= 0 && dup2(devNull, STDERR_FILENO) >= 0;
    ALCdevice* device = alcOpenDevice(nullptr);
    // Flushed while still muted, so that buffered probing text does not come out after the
    // restore.
    std::fflush(stderr);
    if (muted) dup2(saved, STDERR_FILENO);
    if (saved >= 0) close(saved);
    if (devNull >= 0) close(devNull);
    return device;
#else
    return alcOpenDevice(nullptr);
#endif
}

// One slot of the pool. Its source is made once in open() and reused by one clip after another
// until close().
struct Voice {
    ALuint source = 0;
    // Goes up at each release, which makes handles to the slot's earlier sounds stale.
    std::uint32_t generation = 1;
    bool busy = false;
    bool loop = false;
    std::uint64_t startOrder = 0;
    // Keeps the clip alive while it plays; its cached buffer therefore cannot expire and be
    // deleted while the source uses it.
    std::shared_ptr<const AudioClip> clip;
    bool streaming = false; ///< the clip goes to the source through `stream`, not one buffer
    detail::AlStream stream;
};

// Holds the clip weakly, so caching a buffer does not keep its samples in memory once nobody else
// wants them.
struct CachedBuffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
};

} // namespace

struct AudioDevice::Impl {
    AudioDeviceSettings settings;
    ALCdevice* device = nullptr;
    // Null when no device could be opened; the pool is then empty too, so handle lookups find
    // nothing.
    ALCcontext* context = nullptr;
    // At most one of loopback, silent and output is true. The first two are set before the device
    // is tried and stay set if it fails, so using the device also needs a check of context.
    bool loopback = false;
    bool silent = false;
    bool output = false;
    bool floatBuffers = false;
    int frequency = 0;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<Voice> voices;
    // Keyed by address, which a later clip may reuse; bufferFor() checks the weak pointer before
    // trusting an entry.
    std::unordered_map<const AudioClip*, CachedBuffer> buffers;
    std::uint64_t starts = 0;
    // The fraction of a frame that mixSilently() could not render yet, carried to the next call.
    double owedFrames = 0;
    std::vector<float> scratch;
    bool warnedFull = false;

    void bind() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // On failure both device and context are null again, so open() can go on to try a loopback
    // device. The frequency is the one the device really mixes at, not the one in the settings.
    bool openOutput() {
        device = openDefaultDevice();
        if (!device) return false;
        const ALCint attrs[] = {ALC_MONO_SOURCES, settings.maxVoices, ALC_STEREO_SOURCES, settings.maxVoices,
                                0};
        context = alcCreateContext(device, attrs);
        if (!context) {
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        return true;
    }

    bool openLoopback([[maybe_unused]] int rate) {
#if !GW_AL_LOOPBACK
        return false;
#else
        // The loopback functions are an extension, so they are looked up at run time and all three
        // must be there before a device is opened.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoop || !formatSupported || !renderSamples) return false;
        device = openLoop(nullptr);
        if (!device) return false;
        // An unsupported format leaves context null and so shares the cleanup below with a failed
        // context. Stereo float is what render() and mixSilently() size their buffers for: two
        // floats per frame.
        if (formatSupported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            // No HRTF: tests measure plain stereo panning.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                    ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,
                                    rate,
                                    ALC_HRTF_SOFT,
                                    ALC_FALSE,
                                    ALC_MONO_SOURCES,
                                    settings.maxVoices,
                                    ALC_STEREO_SOURCES,
                                    settings.maxVoices,
                                    0};
            context = alcCreateContext(device, attrs);
        }
        if (!context) {
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        frequency = rate;
        return true;
#endif
    }

    void open() {
        if (settings.output == AudioOutput::Default && openOutput()) {
            output = true;
        } else {
            loopback = settings.output == AudioOutput::Loopback;
            silent = !loopback;
            // A loopback device runs at the rate asked for, a silent one at the low fixed rate.
            if (!openLoopback(loopback ? settings.frequency : kSilentFrequency)) {
                reportNoOutput("Audio: OpenAL could not open a device; sound is off");
                return;
            }
            if (silent) reportNoOutput("Audio: no output device; sound is off");
        }
        bind();
        floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32");
        // Gain falls as reference / distance, with the distance clamped between the voice's two
        // limits: with limits 1 and 50, a voice at 4 plays at 0.25 and one at 50 or beyond at
        // 0.02.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alListenerf(AL_GAIN, shared().masterVolume);
        voices.resize(static_cast<std::size_t>(settings.maxVoices));
        // If OpenAL runs out of sources, the pool shrinks to those it gave: a failure at i = 32
        // leaves 32 voices. The size then stays fixed until close(), so slots and Voice pointers
        // stay valid.
        for (std::size_t i = 0; i < voices.size(); ++i) {
            alGenSources(1, &voices[i].source);
            if (alGetError() != AL_NO_ERROR) {
                voices.resize(i);
                break;
            }
        }
    }

    // Sources go before the cached buffers, since OpenAL refuses to delete a buffer still attached
    // to a source. The context is made non-current before it is destroyed. A second call does
    // nothing.
    void close() {
        if (!context) return;
        bind();
        for (auto& v : voices) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
            v.stream.destroy();
        }
        voices.clear();
        for (auto& [clip, cached] : buffers)
            alDeleteBuffers(1, &cached.buffer);
        buffers.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // Finds the voice a handle still refers to, or null. If slot 3 was played as generation 5 and
    // then released, it is now at 6, so the old handle matches nothing even when a new clip plays
    // there.
    Voice* live(AudioVoice handle) {
        if (!handle.isValid() || handle.slot >= voices.size()) return nullptr;
        Voice& v = voices[handle.slot];
        return v.busy && v.generation == handle.generation ? &v : nullptr;
    }
    const Voice* live(AudioVoice handle) const {
        return const_cast<Impl*>(this)->live(handle);
    }

    static ALint state(const Voice& v) {
        // Starts as stopped, so a failed query reads as an ended voice.
        ALint s = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &s);
        return s;
    }

    // Frees the slot for the next play(). The source is stopped and detached before the stream is
    // reset, so the source no longer holds the queue. The context must already be bound.
    void release(Voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.stream.reset();
        v.streaming = false;
        v.clip.reset();
        v.busy = false;
        // When the counter wraps from its highest value it skips 0, so no voice carries generation
        // 0.
        if (++v.generation == 0) v.generation = 1;
    }

    // A streaming source also stops when its queue runs dry, so for those a stopped state is not
    // enough: the stream must say the clip is done as well.
    void reap() {
        for (auto& v : voices)
            if (v.busy && state(v) == AL_STOPPED && (!v.streaming || v.stream.done(*v.clip, v.loop)))
                release(v);
    }

    void stream() {
        for (auto& v : voices)
            if (v.busy && v.streaming) v.stream.pump(v.source, *v.clip, v.loop, floatBuffers);
    }

    // An expired clip has no voice left holding it, so its buffer is not attached to a source and
    // can be deleted.
    void dropUnusedBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Plays of one clip share one buffer, filled on the first play. Asking for the samples
    // finishes any pending decode. Returns 0 on failure and caches nothing, so the next play tries
    // again.
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (!it->second.clip.expired()) return it->second.buffer;
            // A new clip at the address of one that is gone.
            alDeleteBuffers(1, &it->second.buffer);
            buffers.erase(it);
        }
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return 0;
        if (!detail::fillAlBuffer(buffer, clip->samples(), clip->channels(), clip->frequency(),
                                  floatBuffers)) {
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers[clip.get()] = {clip, buffer};
        return buffer;
    }

    // Ended voices are reaped first, so a playing one is cut off only when the pool is truly full.
    // Then the oldest voice that does not loop gives way: among starts 7 (looping), 9 and 12, it
    // is 9. Null when all loop. The result is not busy until play() marks it.
    Voice* takeVoice() {
        reap();
        for (auto& v : voices)
            if (!v.busy) return &v;
        Voice* oldest = nullptr;
        for (auto& v : voices)
            if (!v.loop && (!oldest || v.startOrder < oldest->startOrder)) oldest = &v;
        if (oldest) release(*oldest);
        return oldest;
    }

    void mixSilently(float dt) {
        // Written this way round so that NaN is turned away along with zero and negative times.
        if (!(dt > 0)) return;
        owedFrames += static_cast<double>(dt) * frequency;
        // At 8000 Hz a step of 1/60 s owes 133.33 frames: 133 are rendered and 0.33 is kept, so
        // the third step renders 134 and the clock does not drift.
        auto frames = static_cast<int>(owedFrames);
        owedFrames -= frames;
        scratch.resize(static_cast<std::size_t>(kRenderChunkFrames) * 2);
        // The output is thrown away; fixed chunks keep scratch small however long the step. One
        // second is seven chunks of 1024 frames and one of 832.
        while (frames > 0) {
            const int n = std::min(frames, kRenderChunkFrames);
            renderSamples(device, scratch.data(), n);
            frames -= n;
        }
    }
};

AudioDevice::AudioDevice(const AudioDeviceSettings& settings) : m_impl(std::make_unique<Impl>()) {
    GW_ASSERT(settings.maxVoices >= 1, "AudioDevice::AudioDevice(): maxVoices must be 1 or more");
    GW_ASSERT(settings.frequency > 0, "AudioDevice::AudioDevice(): frequency must be above 0");
    m_impl->settings = settings;
    // Keeps the pool request at one voice or more even if the assert lets execution continue.
    m_impl->settings.maxVoices = std::max(1, settings.maxVoices);
    m_impl->open();
    shared().devices.push_back(this);
}

AudioDevice::~AudioDevice() {
    auto& devices = shared().devices;
    // Leaves the list before closing, so setMasterVolume() cannot reach a closed device.
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
    m_impl->close();
}

bool AudioDevice::hasOutput() const {
    return m_impl->output;
}
bool AudioDevice::isLoopback() const {
    return m_impl->loopback;
}
int AudioDevice::frequency() const {
    return m_impl->frequency;
}
// The voices really obtained: possibly fewer than the settings ask for, and 0 without a context.
int AudioDevice::maxVoices() const {
    return static_cast<int>(m_impl->voices.size());
}

// The volume is the listener gain of each context. It is stored even with no device open, and
// open() applies it to later ones. The last device visited stays current afterwards.
void AudioDevice::setMasterVolume(float volume) {
    shared().masterVolume = std::clamp(volume, 0.0f, 1.0f);
    for (AudioDevice* device : shared().devices) {
        if (!device->m_impl->context) continue;
        device->m_impl->bind();
        alListenerf(AL_GAIN, shared().masterVolume);
    }
}

float AudioDevice::masterVolume() {
    return shared().masterVolume;
}

void AudioDevice::setListenerPose(Vector3 position, Vector3 forward, Vector3 up) {
    if (!m_impl->context) return;
    // A zero vector gives no direction, so the default axis takes its place.
    if (glm::dot(forward, forward) <= 0) forward = math::kForward;
    if (glm::dot(up, up) <= 0) up = math::kUp;
    m_impl->bind();
    ALfloat p[3];
    toAl(position, p);
    alListenerfv(AL_POSITION, p);
    // OpenAL takes both directions in one array, forward first and then up.
    ALfloat orientation[6];
    toAl(forward, orientation);
    toAl(up, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioDevice::setListenerPose(Vector3 position, Quaternion rotation) {
    setListenerPose(position, rotation * math::kForward, rotation * math::kUp);
}

AudioVoice AudioDevice::play(std::shared_ptr<const AudioClip> clip, const AudioVoiceSettings& settings) {
    GW_ASSERT(clip != nullptr, "AudioDevice::play(): clip is null");
    if (!clip) return {};
    // Recorded before the checks below, so the list also names clips that could not sound, such as
    // those started on a machine without a device.
    recordStart(clip->name());
    Impl& d = *m_impl;
    if (!d.context || clip->frameCount() == 0) return {};
    d.bind();
    Voice* v = d.takeVoice();
    if (!v) {
        if (!d.warnedFull) Log::warning("Audio: every voice is looping; a clip could not start");
        d.warnedFull = true;
        return {};
    }
    const ALuint s = v->source;
    // Only a clip with samples left to decode streams; a decoded one uses the shared buffer,
    // however long it is.
    const bool streaming = !clip->isDecoded() && clip->frameCount() > kStreamAboveFrames;
    if (streaming) {
        alSourcei(s, AL_BUFFER, 0);
        // The queue carries the loop: the source's own looping would repeat only what is queued.
        alSourcei(s, AL_LOOPING, AL_FALSE);
        // Set before start() so that release() can undo it all if the stream fails.
        v->streaming = true;
        v->loop = settings.loop;
        v->clip = clip;
        if (!v->stream.start(s, *clip, settings.loop, d.floatBuffers)) {
            d.release(*v);
            return {};
        }
    } else {
        const ALuint buffer = d.bufferFor(clip);
        // The voice is not marked busy yet, so it is still free and needs no release.
        if (!buffer) return {};
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    }
    // A reused source keeps its last sound's values, so all of them are set again before it plays.
    alSourcef(s, AL_GAIN, std::clamp(settings.volume, 0.0f, 1.0f));
    alSourcef(s, AL_PITCH, std::max(settings.pitch, kMinPitch));
    ALfloat p[3] = {0, 0, 0};
    if (settings.spatial) toAl(settings.position, p);
    // A 2D voice sits on the listener and never fades with distance.
    alSourcei(s, AL_SOURCE_RELATIVE, settings.spatial ? AL_FALSE : AL_TRUE);
    alSourcefv(s, AL_POSITION, p);
    const float minDistance = std::max(settings.minDistance, 0.0f);
    alSourcef(s, AL_REFERENCE_DISTANCE, minDistance);
    // Never below the minimum: limits of 5 and 2 become 5 and 5, which gives the same gain at any
    // distance.
    alSourcef(s, AL_MAX_DISTANCE, std::max(settings.maxDistance, minDistance));
    alSourcef(s, AL_ROLLOFF_FACTOR, settings.spatial ? 1.0f : 0.0f);
    alSourcePlay(s);

    v->busy = true;
    v->loop = settings.loop;
    v->clip = std::move(clip);
    // Counts up per device, so a lower number means an earlier start; takeVoice() compares these.
    v->startOrder = ++d.starts;
    return {static_cast<std::uint32_t>(v - d.voices.data()), v->generation};
}

AudioVoice AudioDevice::playOneShotAt(std::shared_ptr<const AudioClip> clip, Vector3 position, float volume) {
    AudioVoiceSettings settings;
    settings.spatial = true;
    settings.position = position;
    settings.volume = volume;
    return play(std::move(clip), settings);
}

void AudioDevice::stop(AudioVoice voice) {
    if (Voice* v = m_impl->live(voice)) {
        m_impl->bind();
        m_impl->release(*v);
    }
}

// Looping voices stop too, and handles to the stopped voices become stale.
void AudioDevice::stopAll() {
    m_impl->bind();
    for (auto& v : m_impl->voices)
        if (v.busy) m_impl->release(v);
}

bool AudioDevice::isPlaying(AudioVoice voice) const {
    const Voice* v = m_impl->live(voice);
    if (!v) return false;
    m_impl->bind();
    // Asks the source, because a voice that has ended stays busy until the next reap().
    return Impl::state(*v) == AL_PLAYING;
}

void AudioDevice::setVolume(AudioVoice voice, float volume) {
    if (Voice* v = m_impl->live(voice)) {
        m_impl->bind();
        alSourcef(v->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
    }
}

void AudioDevice::setPitch(AudioVoice voice, float pitch) {
    if (Voice* v = m_impl->live(voice)) {
        m_impl->bind();
        alSourcef(v->source, AL_PITCH, std::max(pitch, kMinPitch));
    }
}

void AudioDevice::setLoop(AudioVoice voice, bool loop) {
    if (Voice* v = m_impl->live(voice)) {
        m_impl->bind();
        // A streaming source must keep its own looping off; the stream gets the new value at the
        // next pump().
        if (!v->streaming) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        v->loop = loop;
    }
}

void AudioDevice::setPosition(AudioVoice voice, Vector3 position) {
    if (Voice* v = m_impl->live(voice)) {
        m_impl->bind();
        ALint relative = AL_FALSE;
        // The voice does not record whether it is spatial, so the source is asked.
        alGetSourcei(v->source, AL_SOURCE_RELATIVE, &relative);
        if (relative) return; // a 2D voice stays on the listener
        ALfloat p[3];
        toAl(position, p);
        alSourcefv(v->source, AL_POSITION, p);
    }
}

// Counts voices not yet reaped, so one that ended since the last update() is still included.
int AudioDevice::activeVoiceCount() const {
    return static_cast<int>(
        std::count_if(m_impl->voices.begin(), m_impl->voices.end(), [](const Voice& v) { return v.busy; }));
}

void AudioDevice::update(float dt) {
    Impl& d = *m_impl;
    if (!d.context) return;
    d.bind();
    // The clock moves first so that the steps below see its result. Streams are fed before
    // reaping, and reaping comes before the buffer cleanup because an ended voice may hold the
    // last reference to its clip.
    if (d.silent) d.mixSilently(dt);
    d.stream();
    d.reap();
    d.dropUnusedBuffers();
}

// Returns interleaved stereo, so 480 frames give 960 floats, all zero if the device did not open.
// It only mixes: streams are fed and ended voices freed by update(), which has to be called
// between renders.
std::vector<float> AudioDevice::render(int frames) {
    GW_ASSERT(m_impl->settings.output == AudioOutput::Loopback,
              "AudioDevice::render(): only a loopback device renders on request");
    GW_ASSERT(frames >= 0, "AudioDevice::render(): frames is negative");
    std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0.0f);
    if (m_impl->loopback && m_impl->context && frames > 0)
        m_impl->renderSamples(m_impl->device, out.data(), frames);
    return out;
}

// Moves the names out, oldest first and from all devices together, then empties the list, so each
// start is reported once.
std::vector<std::string> AudioDevice::drainStartedClips() {
    auto& list = shared().startedClips;
    std::vector<std::string> out(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.clear();
    return out;
}

} // namespace engine
