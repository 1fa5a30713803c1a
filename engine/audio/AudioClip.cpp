/*
 * Turns WAV and Ogg Vorbis data into clips of interleaved float samples, at once or piece by
 * piece. WAV is decoded whole on arrival. An Ogg clip takes its shape from raw header bytes and
 * keeps the compressed data in m_pending, which decodeSome() works through under a frame budget
 * and drops when done. decodePending() spends such a budget on a queue of short clips,
 * decodeAhead() decodes up to a given frame, and finishDecoding() does all the rest. The queue,
 * m_pending and m_samples change without a lock, even in const methods, so calls must not overlap
 * between threads.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <SDL.h>
// libstb already carries the decoder; the header must only declare it.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace engine {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, const char* magic, std::size_t offset = 0) {
    const std::size_t n = std::strlen(magic);
    // The size test comes first, so memcmp never reads past the end: "WAVE" at offset 8 needs at
    // least 12 bytes.
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, magic, n) == 0;
}

std::string channelError(const std::string& source, int channels) {
    return source + ": " + std::to_string(channels) + " channels; a clip must be mono or stereo";
}

// Reads one sample of any SDL audio format as a float in [-1, 1].
float readSample(const std::uint8_t* p, SDL_AudioFormat format) {
    const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    std::uint32_t raw = 0;
    for (int i = 0; i < bytes; ++i) {
        // Assembles the value in host order whatever the file's order: in a big-endian 16-bit
        // sample p[0] is shifted by 8 and p[1] by 0.
        const int shift = SDL_AUDIO_ISBIGENDIAN(format) ? (bytes - 1 - i) * 8 : i * 8;
        raw |= static_cast<std::uint32_t>(p[i]) << shift;
    }
    if (SDL_AUDIO_ISFLOAT(format)) {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    const int bits = bytes * 8;
    // Flipping the top bit moves unsigned silence to signed zero: 8-bit 0x80 becomes 0x00, and
    // 0x00 becomes 0x80, which scales to -1 below.
    if (!SDL_AUDIO_ISSIGNED(format)) raw ^= 1u << (bits - 1);
    // Top-aligned as a 32-bit two's complement value, so every width scales alike: the most negative
    // code maps to -1.
    const auto aligned = static_cast<std::int32_t>(raw << (32 - bits));
    return static_cast<float>(static_cast<double>(aligned) / 2147483648.0);
}

// Lets SDL parse the file, then converts its buffer sample by sample. Once the load succeeds the
// buffer belongs to this function, so every later return must free it with SDL_FreeWAV.
AudioClipLoadResult decodeWav(std::span<const std::uint8_t> bytes, const std::string& source,
                              std::string name) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close rw even when loading fails, so it must not be closed again here.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length))
        return {nullptr, source + ": cannot read the WAV data (" + SDL_GetError() + ")"};
    if (wav.channels < 1 || wav.channels > AudioClip::kMaxChannels) {
        SDL_FreeWAV(buffer);
        return {nullptr, channelError(source, wav.channels)};
    }
    const int sampleBytes = SDL_AUDIO_BITSIZE(wav.format) / 8;
    const std::size_t frameBytes = static_cast<std::size_t>(sampleBytes) * wav.channels;
    // Integer division drops a torn last frame, which keeps the whole-frames assertion in
    // fromSamples() true. 16-bit stereo has 4-byte frames, so 4002 bytes give 1000 frames and 2000
    // samples.
    const std::size_t frames = length / frameBytes;
    std::vector<float> samples(frames * wav.channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = readSample(buffer + i * sampleBytes, wav.format);
    SDL_FreeWAV(buffer);
    return {AudioClip::fromSamples(std::move(name), wav.channels, wav.freq, std::move(samples)), {}};
}

// Also words the codes that readVorbisIdentity() picks itself, so a header refused before the
// decoder exists reads like one the decoder refused.
const char* vorbisErrorText(int error) {
    switch (error) {
    case VORBIS_outofmem:
        return "out of memory";
    case VORBIS_unexpected_eof:
        return "the data ends too early";
    case VORBIS_invalid_setup:
        return "invalid Vorbis set-up header";
    case VORBIS_invalid_stream:
        return "invalid Ogg stream";
    case VORBIS_missing_capture_pattern:
        return "missing Ogg page marker";
    case VORBIS_invalid_stream_structure_version:
        return "unknown Ogg version";
    case VORBIS_invalid_first_page:
        return "the first page is not a Vorbis header";
    case VORBIS_bad_packet_type:
        return "unexpected packet type";
    case VORBIS_cant_find_last_page:
        return "cannot find the last page";
    case VORBIS_too_many_channels:
        return "too many channels";
    case VORBIS_feature_not_supported:
        return "uses a Vorbis feature the decoder lacks (floor 0)";
    case VORBIS_ogg_skeleton_not_supported:
        return "Ogg skeleton streams are not supported";
    default:
        return "not a valid Ogg Vorbis stream";
    }
}

// The identification header, the first packet of the first page: the clip's shape, read without building
// the decoder's tables (most of the cost of opening a stream). Returns an error text, or empty.
std::string readVorbisIdentity(std::span<const std::uint8_t> bytes, int& channels, int& rate) {
    constexpr std::size_t kPageHeader = 27;
    if (bytes.size() < kPageHeader) return vorbisErrorText(VORBIS_unexpected_eof);
    if (bytes[4] != 0) return vorbisErrorText(VORBIS_invalid_stream_structure_version);
    // Byte 26 counts the entries of the segment table that follows the fixed header, one byte
    // each; the first packet starts after them. With one segment that is byte 28.
    const std::size_t packet = kPageHeader + bytes[26];
    // The furthest byte read below is packet + 15, the last of the sample rate.
    if (bytes.size() < packet + 16) return vorbisErrorText(VORBIS_unexpected_eof);
    if (bytes[packet] != 1 || std::memcmp(bytes.data() + packet + 1, "vorbis", 6) != 0)
        return vorbisErrorText(VORBIS_invalid_first_page);
    // The channel count is passed on unchecked; openOgg() refuses anything but mono or stereo.
    channels = bytes[packet + 11];
    std::uint32_t r = 0;
    for (int i = 0; i < 4; ++i)
        r |= static_cast<std::uint32_t>(bytes[packet + 12 + static_cast<std::size_t>(i)]) << (8 * i);
    // The bounds keep the cast to int in range and give later divisions by the frequency a
    // non-zero value.
    if (r == 0 || r > 1'000'000) return vorbisErrorText(VORBIS_invalid_first_page);
    rate = static_cast<int>(r);
    return {};
}

// The stream's length as its last page states it (granule position), found without decoding. Zero when
// no page header can be found near the end.
std::size_t statedVorbisFrames(std::span<const std::uint8_t> bytes) {
    // A page is at most 65,307 bytes, so the last one starts within that distance of the end.
    constexpr std::size_t kMaxPage = 65307;
    const std::size_t stop = bytes.size() > kMaxPage ? bytes.size() - kMaxPage : 0;
    // Scans backwards so the last page is met first. For 100,000 bytes it runs from 99,973 down to
    // 34,693. Data shorter than a page header fails the first test and yields 0.
    for (std::size_t i = bytes.size() >= 27 ? bytes.size() - 27 : 0; i + 27 <= bytes.size() && i >= stop;
         --i) {
        if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S' &&
            bytes[i + 4] == 0) {
            // The granule position is eight little-endian bytes at offset 6 of the page header.
            std::uint64_t granule = 0;
            for (int k = 0; k < 8; ++k)
                granule |= static_cast<std::uint64_t>(bytes[i + 6 + static_cast<std::size_t>(k)]) << (8 * k);
            // All ones marks a page where no packet ends; a corrupt one may claim anything: held, as
            // when decoding, to what the data could hold.
            if (granule == ~std::uint64_t{0}) return 0;
            return static_cast<std::size_t>(std::min<std::uint64_t>(granule, bytes.size() * 64));
        }
        // The index is unsigned: when stop is 0, stepping below zero would wrap round instead of
        // ending the loop.
        if (i == 0) break;
    }
    return 0;
}

// The most frames one decoder call yields. decodeSome() checks its budget only between calls, so
// it can overrun by nearly this much.
constexpr int kChunkFrames = 4096;
// Music and ambience: decoded only as the voice playing them goes, never for nobody.
constexpr double kLongSeconds = 8.0;
// Building the decoder's tables from the set-up header costs about as much as decoding this many frames.
constexpr std::size_t kOpenCostFrames = 8192;

// Clips made by open() that still have samples to decode, oldest first. Never destroyed, so that clips
// outliving static destruction can still be let go.
std::deque<std::weak_ptr<const AudioClip>>& pendingClips() {
    static auto& clips = *new std::deque<std::weak_ptr<const AudioClip>>;
    return clips;
}

} // namespace

// What an Ogg clip needs only while samples remain to be decoded. The decoder reads straight from
// bytes without copying them, so that vector must not change or go away while vorbis is open; the
// destructor closes the decoder before the members are destroyed.
struct AudioClip::Pending {
    std::vector<std::uint8_t> bytes;
    std::string source;
    // Null until the first decodeSome(), so a clip that is opened but never used never pays for
    // the decoder's tables.
    stb_vorbis* vorbis = nullptr;
    std::vector<float> chunk;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (vorbis) stb_vorbis_close(vorbis);
    }
};

// Defined here because destroying m_pending needs the complete Pending type.
AudioClip::~AudioClip() = default;

// Builds a clip with its shape but no samples, so a bad identification header is reported now and
// damage further in only when decoding gets there.
AudioClipLoadResult AudioClip::openOgg(std::vector<std::uint8_t> bytes, const std::string& source,
                                       std::string name) {
    int channels = 0, rate = 0;
    if (std::string why = readVorbisIdentity(bytes, channels, rate); !why.empty())
        return {nullptr, source + ": cannot read the Ogg Vorbis data (" + why + ")"};
    if (channels < 1 || channels > kMaxChannels) return {nullptr, channelError(source, channels)};
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, rate, {}));
    // Must run before the move two lines down, which empties bytes.
    clip->m_statedFrames = statedVorbisFrames(bytes);
    clip->m_pending = std::make_unique<Pending>();
    clip->m_pending->bytes = std::move(bytes);
    clip->m_pending->source = source;
    return {clip, {}};
}

// Opens the decoder if needed, then decodes chunks until the budget is spent, the stream ends or
// something fails. Returns true when nothing is left to do, failure included. m_pending must be
// set on entry and is gone after a true return. A failure goes to error if given, otherwise to the
// log.
bool AudioClip::decodeSome(std::size_t& budget, std::string* error) const {
    Pending& p = *m_pending;
    std::string why;
    bool done = false;
    if (!p.vorbis) {
        int code = 0;
        p.vorbis = stb_vorbis_open_memory(p.bytes.data(), static_cast<int>(p.bytes.size()), &code, nullptr);
        if (!p.vorbis) {
            why = std::string("cannot read the Ogg Vorbis data (") + vorbisErrorText(code) + ")";
        } else {
            const stb_vorbis_info info = stb_vorbis_get_info(p.vorbis);
            // The shape has already been given out and samples are laid out by m_channels, so a
            // decoder that reports another one cannot be used.
            if (info.channels != m_channels || static_cast<int>(info.sample_rate) != m_frequency) {
                why = "cannot read the Ogg Vorbis data (its headers disagree)";
            } else {
                // The stated length comes from the file: trust it only as far as the data could hold (a
                // corrupt last page may claim billions of samples). Vorbis packs far fewer than 64 frames
                // into a byte.
                const std::size_t claimed = stb_vorbis_stream_length_in_samples(p.vorbis);
                // Reserving spares repeated regrowth. A 1,000-byte file claiming a billion frames
                // gets room for only 64,000 per channel.
                m_samples.reserve(std::min(claimed, p.bytes.size() * 64) *
                                  static_cast<std::size_t>(m_channels));
                p.chunk.resize(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(m_channels));
            }
        }
        // Opening is charged even if it fails. A budget of 4096 is used up by it, so the first
        // samples then come with the next call; with 10,000, 1,808 remain and one chunk follows.
        budget -= std::min(budget, kOpenCostFrames);
    }
    while (why.empty() && !done && budget > 0) {
        // The last argument counts floats, while the result counts frames per channel.
        const int frames = stb_vorbis_get_samples_float_interleaved(p.vorbis, m_channels, p.chunk.data(),
                                                                    static_cast<int>(p.chunk.size()));
        // No frames means either the end or an error; only the decoder's error code tells them
        // apart.
        if (frames <= 0) {
            if (const int code = stb_vorbis_get_error(p.vorbis); code != VORBIS__no_error)
                why = std::string("cannot decode the Ogg Vorbis data (") + vorbisErrorText(code) + ")";
            done = true;
            break;
        }
        m_samples.insert(m_samples.end(), p.chunk.begin(),
                         p.chunk.begin() + static_cast<std::ptrdiff_t>(frames) * m_channels);
        // Clamped because the budget is unsigned: with 1,000 left and 4,096 frames decoded it ends
        // at 0 instead of wrapping to a huge value.
        budget -= std::min(budget, static_cast<std::size_t>(frames));
    }
    if (!why.empty()) {
        if (error)
            *error = p.source + ": " + why;
        else
            Log::error(p.source + ": " + why + "; the clip stays silent");
        // Samples decoded before the fault are dropped too, so a failed clip is silent throughout
        // rather than cut off part way.
        m_samples.clear();
        m_samples.shrink_to_fit();
        done = true;
    }
    // Frees the compressed data and the decoder. p dangles from here on, so the messages above
    // must be built first.
    if (done) m_pending.reset();
    return done;
}

// Decodes until at least this many frames from the start are ready. The first pass may only open
// the decoder; the loop also ends when the stream finishes or fails, as m_pending is then null.
void AudioClip::decodeAhead(std::size_t frames) const {
    while (m_pending && m_samples.size() < frames * static_cast<std::size_t>(m_channels)) {
        std::size_t budget = static_cast<std::size_t>(kChunkFrames);
        decodeSome(budget, nullptr);
    }
}

void AudioClip::finishDecoding() const {
    if (!m_pending) return;
    std::size_t all = std::numeric_limits<std::size_t>::max();
    // One call is enough, since a budget this large does not run out before the stream does.
    decodeSome(all, nullptr);
}

// Spends up to about the given number of frames on queued clips, front first, and returns whether
// any remain. Passing 0 decodes nothing but still clears finished entries from the front.
bool AudioClip::decodePending(std::size_t frames) {
    auto& clips = pendingClips();
    while (!clips.empty()) {
        const std::shared_ptr<const AudioClip> clip = clips.front().lock();
        // Drops clips that are gone, already decoded or too long: at 44,100 Hz the limit is
        // 352,800 frames. A clip with no stated length counts as 0 and is decoded here.
        if (!clip || clip->isDecoded() ||
            static_cast<double>(clip->m_statedFrames) > kLongSeconds * clip->m_frequency) {
            clips.pop_front();
            continue;
        }
        if (frames == 0) break;
        // Lowers frames itself. A finished clip leaves the rest of the budget to the next one; an
        // unfinished one stays in front with the budget at 0, and the next pass breaks.
        if (clip->decodeSome(frames, nullptr)) clips.pop_front();
    }
    return !clips.empty();
}

// Decodes fully before returning, so damage anywhere in the stream fails the load and reaches the
// caller as an error instead of the log.
AudioClipLoadResult AudioClip::decodeNow(std::span<const std::uint8_t> bytes, const std::string& source,
                                         std::string name) {
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WAVE", 8))
        return decodeWav(bytes, source, std::move(name));
    if (!startsWith(bytes, "OggS")) return {nullptr, source + ": not a WAV or Ogg Vorbis file"};
    AudioClipLoadResult result = openOgg({bytes.begin(), bytes.end()}, source, std::move(name));
    if (!result.ok()) return result;
    std::size_t all = std::numeric_limits<std::size_t>::max();
    std::string error;
    result.clip->decodeSome(all, &error);
    if (!error.empty()) return {nullptr, error};
    return result;
}

AudioClipLoadResult AudioClip::decodeLater(std::vector<std::uint8_t> bytes, const std::string& source,
                                           std::string name) {
    // Everything but Ogg, unknown data included, is handled at once and never enters the queue.
    if (!startsWith(bytes, "OggS")) return decodeNow(bytes, source, std::move(name));
    AudioClipLoadResult result = openOgg(std::move(bytes), source, std::move(name));
    // The queue holds a weak pointer, so waiting for its turn does not keep a clip alive.
    if (result.ok()) pendingClips().push_back(result.clip);
    return result;
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : m_channels(channels), m_frequency(frequency), m_samples(std::move(samples)) {
    setName(std::move(name));
}

std::size_t AudioClip::frameCount() const {
    // While decoding is pending this is the file's own claim; afterwards the count comes from the
    // real samples, so the two can differ for a damaged file, and a failed clip gives 0.
    if (m_pending && m_statedFrames > 0) return m_statedFrames;
    finishDecoding(); // no stated length: only the decode can tell
    return m_channels > 0 ? m_samples.size() / static_cast<std::size_t>(m_channels) : 0;
}

std::span<const float> AudioClip::samples() const {
    // Decodes the rest first, because m_samples can still grow and move while decoding is pending.
    finishDecoding();
    return m_samples;
}

float AudioClip::length() const {
    return m_frequency > 0 ? static_cast<float>(static_cast<double>(frameCount()) / m_frequency) : 0.0f;
}

// The samples must be interleaved and make whole frames: stereo needs an even count. An empty
// vector passes and gives a clip of length 0.
std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int channels, int frequency,
                                                  std::vector<float> samples) {
    GW_ASSERT(channels >= 1 && channels <= kMaxChannels, "AudioClip::fromSamples(): channels must be 1 or 2");
    GW_ASSERT(frequency > 0, "AudioClip::fromSamples(): frequency must be above 0");
    GW_ASSERT(samples.size() % static_cast<std::size_t>(channels) == 0,
              "AudioClip::fromSamples(): samples do not make whole frames");
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

AudioClipLoadResult AudioClip::fromMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
    return decodeNow(bytes, name, name);
}

AudioClipLoadResult AudioClip::openMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
    return decodeLater({bytes.begin(), bytes.end()}, name, name);
}

namespace {
// Through SDL's file layer, so paths inside an Android package work as well.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = path + ": cannot open the file";
        return std::nullopt;
    }
    const Sint64 size = SDL_RWsize(rw);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    // The element size of 1 makes the result a byte count, comparable with the size below. An
    // empty file skips the read and succeeds, to be refused later by its missing signature.
    const std::size_t read = bytes.empty() ? 0 : SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    if (size < 0 || read != bytes.size()) {
        error = path + ": cannot read the file";
        return std::nullopt;
    }
    return bytes;
}
} // namespace

AudioClipLoadResult AudioClip::load(const std::string& path) {
    std::string error;
    auto bytes = readFile(path, error);
    if (!bytes) return {nullptr, error};
    return decodeNow(*bytes, path, std::filesystem::path(path).stem().string());
}

// A missing file or a bad first header fails here; for Ogg, later damage is only logged when
// decoding meets it, and the clip the caller already holds falls silent.
AudioClipLoadResult AudioClip::open(const std::string& path) {
    std::string error;
    auto bytes = readFile(path, error);
    if (!bytes) return {nullptr, error};
    return decodeLater(std::move(*bytes), path, std::filesystem::path(path).stem().string());
}

} // namespace engine
