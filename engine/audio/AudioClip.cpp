/*
 * Turns WAV or Ogg Vorbis bytes into a clip of interleaved float samples. load() reads a whole
 * file and fromMemory() takes bytes already in hand; both go through decode(), which picks a
 * decoder by the leading marker bytes. Each decoder checks the channel count, converts to float
 * and hands the result to fromSamples(), which builds the clip. Unreadable data comes back as a
 * null clip with an error text that begins with the source name, while the asserts in
 * fromSamples() cover its preconditions.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/core/Assert.h"

#include <SDL.h>
// libstb already carries the decoder; the header must only declare it.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstring>
#include <filesystem>
#include <utility>

namespace engine {

namespace {

// The size test comes first so that memcmp never reads past a short buffer: "WAVE" at offset 8
// needs at least 12 bytes.
bool startsWith(std::span<const std::uint8_t> bytes, const char* magic, std::size_t offset = 0) {
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, magic, n) == 0;
}

std::string channelError(const std::string& source, int channels) {
    return source + ": " + std::to_string(channels) + " channels; a clip must be mono or stereo";
}

// Reads one sample of any SDL audio format as a float in [-1, 1].
float readSample(const std::uint8_t* p, SDL_AudioFormat format) {
    const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    // Assembled byte by byte, so neither the host's byte order nor the alignment of p matters:
    // little-endian bytes 34 12 (hex) give 0x1234.
    std::uint32_t raw = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = SDL_AUDIO_ISBIGENDIAN(format) ? (bytes - 1 - i) * 8 : i * 8;
        raw |= static_cast<std::uint32_t>(p[i]) << shift;
    }
    if (SDL_AUDIO_ISFLOAT(format)) {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    const int bits = bytes * 8;
    // Flipping the top bit moves an unsigned format's midpoint to zero: in 8 bits, 128 becomes 0
    // and 0 becomes 0x80, which is -128 when read as signed.
    if (!SDL_AUDIO_ISSIGNED(format)) raw ^= 1u << (bits - 1);
    // Top-aligned as a 32-bit two's complement value, so every width scales alike: the most negative
    // code maps to -1.
    const auto aligned = static_cast<std::int32_t>(raw << (32 - bits));
    // A 16-bit 0x4000 was shifted to 0x40000000, and 1073741824 / 2147483648 is 0.5.
    return static_cast<float>(static_cast<double>(aligned) / 2147483648.0);
}

AudioClipLoadResult decodeWav(std::span<const std::uint8_t> bytes, const std::string& source,
                              std::string name) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL close rw whether or not loading succeeds, so no path here closes
    // it. From here on, buffer belongs to this function and needs SDL_FreeWAV on every way out.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length))
        return {nullptr, source + ": cannot read the WAV data (" + SDL_GetError() + ")"};
    // Also keeps a channel count of zero from reaching the division by frameBytes below.
    if (wav.channels < 1 || wav.channels > AudioClip::kMaxChannels) {
        SDL_FreeWAV(buffer);
        return {nullptr, channelError(source, wav.channels)};
    }
    const int sampleBytes = SDL_AUDIO_BITSIZE(wav.format) / 8;
    const std::size_t frameBytes = static_cast<std::size_t>(sampleBytes) * wav.channels;
    // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo make 2 frames and
    // leave 2 bytes unused. fromSamples() accepts whole frames only.
    const std::size_t frames = length / frameBytes;
    std::vector<float> samples(frames * wav.channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = readSample(buffer + i * sampleBytes, wav.format);
    SDL_FreeWAV(buffer);
    return {AudioClip::fromSamples(std::move(name), wav.channels, wav.freq, std::move(samples)), {}};
}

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

AudioClipLoadResult decodeOgg(std::span<const std::uint8_t> bytes, const std::string& source,
                              std::string name) {
    int error = 0;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!vorbis)
        return {nullptr, source + ": cannot read the Ogg Vorbis data (" + vorbisErrorText(error) + ")"};
    // Returned by value, so its fields can still be read after stb_vorbis_close().
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > AudioClip::kMaxChannels) {
        stb_vorbis_close(vorbis);
        return {nullptr, channelError(source, info.channels)};
    }
    std::vector<float> samples;
    // The stated length comes from the file: trust it only as far as the data could hold (a corrupt last
    // page may claim billions of samples). Vorbis packs far fewer than 64 frames into a byte.
    const std::size_t claimed = stb_vorbis_stream_length_in_samples(vorbis);
    // Only a reservation, so a wrong length costs memory or regrowth but never changes the result.
    // A 1000-byte stereo file reserves at most 64000 frames, or 128000 floats.
    samples.reserve(std::min(claimed, bytes.size() * 64) * static_cast<std::size_t>(info.channels));
    constexpr int kChunkFrames = 4096;
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * info.channels);
    for (;;) {
        // The size passed in counts floats, but the result counts frames per channel: a stereo
        // chunk of 8192 floats yields up to 4096 frames.
        const int frames = stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, chunk.data(),
                                                                    static_cast<int>(chunk.size()));
        // Zero can mean the end of the stream or a failure; the error code read after the loop
        // tells them apart.
        if (frames <= 0) break;
        samples.insert(samples.end(), chunk.begin(),
                       chunk.begin() + static_cast<std::ptrdiff_t>(frames) * info.channels);
    }
    // Must be read before closing, which frees the decoder. On an error, the samples decoded so
    // far are discarded.
    error = stb_vorbis_get_error(vorbis);
    stb_vorbis_close(vorbis);
    if (error != VORBIS__no_error)
        return {nullptr, source + ": cannot decode the Ogg Vorbis data (" + vorbisErrorText(error) + ")"};
    return {AudioClip::fromSamples(std::move(name), info.channels, static_cast<int>(info.sample_rate),
                                   std::move(samples)),
            {}};
}

AudioClipLoadResult decode(std::span<const std::uint8_t> bytes, const std::string& source, std::string name) {
    // RIFF is a container for several kinds of data, so the form type after the 4-byte size field
    // is checked too.
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WAVE", 8))
        return decodeWav(bytes, source, std::move(name));
    if (startsWith(bytes, "OggS")) return decodeOgg(bytes, source, std::move(name));
    return {nullptr, source + ": not a WAV or Ogg Vorbis file"};
}

} // namespace

// Checks nothing itself; fromSamples() asserts the arguments before calling it.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : m_channels(channels), m_frequency(frequency), m_samples(std::move(samples)) {
    setName(std::move(name));
}

float AudioClip::length() const {
    // Divided in double because a float cannot hold every frame count above 16777216 exactly. For
    // example, 66150 frames at 44100 Hz last 1.5 seconds.
    return m_frequency > 0 ? static_cast<float>(static_cast<double>(frameCount()) / m_frequency) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int channels, int frequency,
                                                  std::vector<float> samples) {
    GW_ASSERT(channels >= 1 && channels <= kMaxChannels, "AudioClip::fromSamples(): channels must be 1 or 2");
    GW_ASSERT(frequency > 0, "AudioClip::fromSamples(): frequency must be above 0");
    // Five samples in two channels would fail here, since the last frame would lack its right
    // channel.
    GW_ASSERT(samples.size() % static_cast<std::size_t>(channels) == 0,
              "AudioClip::fromSamples(): samples do not make whole frames");
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

AudioClipLoadResult AudioClip::fromMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
    // The name serves both as the clip's name and as the label in error messages.
    return decode(bytes, name, name);
}

AudioClipLoadResult AudioClip::load(const std::string& path) {
    // Through SDL's file layer, so paths inside an Android package work as well.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return {nullptr, path + ": cannot open the file"};
    const Sint64 size = SDL_RWsize(rw);
    // A negative size means SDL could not tell the length; the buffer then stays empty and the
    // check after closing reports it.
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    const std::size_t read = bytes.empty() ? 0 : SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    // A short read is an error too. An empty file passes this check and is turned down by
    // decode(), as it has no marker bytes.
    if (size < 0 || read != bytes.size()) return {nullptr, path + ": cannot read the file"};
    // Errors carry the full path, while the clip is named after the file alone: "sounds/door.ogg"
    // becomes "door".
    return decode(bytes, path, std::filesystem::path(path).stem().string());
}

} // namespace engine
