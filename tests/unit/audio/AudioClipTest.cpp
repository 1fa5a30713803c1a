/*
 * Checks that sound clips decode to the right samples, from WAV bytes assembled here and from Ogg
 * Vorbis streams made by a helper. Some tests decode a clip in one go; others open it and let
 * decodePending work through it in shares, then compare with the one-go result. Pending decodes
 * are shared by the whole process, so the tests that depend on them empty the queue first. Damaged
 * or unsupported input must give an error, or a log line when the damage only shows during a later
 * decode.
 */
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include "tests/unit/audio/TempDir.h"
#include "tests/unit/audio/TestVorbis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::HasSubstr;

// Appends the low `bytes` bytes of the value, lowest first, as RIFF wants them whatever the host's
// byte order: put(out, 0x0102, 2) adds 02 then 01.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A canonical RIFF/WAVE file: format tag 1 (integer PCM) or 3 (float), samples -1..1 interleaved.
std::vector<std::uint8_t> wavFile(int formatTag, int bits, int channels, int rate,
                                  const std::vector<float>& samples) {
    std::vector<std::uint8_t> data;
    for (float v : samples) {
        if (formatTag == 3) {
            // The float's bits are copied, not converted, so format 3 stores the sample exactly.
            std::uint32_t raw;
            std::memcpy(&raw, &v, 4);
            put(data, raw, 4);
        } else if (bits == 8) {
            // Eight-bit WAV samples are unsigned with silence at 128: -1 becomes 1, 0 becomes 128
            // and 1 becomes 255.
            data.push_back(static_cast<std::uint8_t>(std::lrint(v * 127.0f) + 128));
        } else {
            // For 16 bits the scale is 32767, so both 1 and -1 fit the signed range.
            const double scale = std::ldexp(1.0, bits - 1) - 1;
            // Going through a signed integer keeps the two's complement pattern, of which put
            // takes the low bytes. At 24 bits, -1 gives -8388607, or 0xFF800001, stored as 01 00
            // 80.
            put(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lrint(v * scale))), bits / 8);
        }
    }
    // Bytes in one frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
    const int blockAlign = channels * bits / 8;
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36, plus the samples.
    put(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The size of the fmt body, which the next six fields must fill exactly: 2 + 2 + 4 + 4 + 2 +
    // 2.
    put(out, 16, 4);
    put(out, static_cast<std::uint32_t>(formatTag), 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, static_cast<std::uint32_t>(rate), 4);
    put(out, static_cast<std::uint32_t>(rate * blockAlign), 4);
    put(out, static_cast<std::uint32_t>(blockAlign), 2);
    put(out, static_cast<std::uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct WavCase {
    const char* label;
    int formatTag;
    int bits;
    int channels;
    int rate;
    float tolerance; // two quantisation steps: encoders scale by 2^(n-1) - 1, decoders by 2^(n-1)
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const WavCase& c, std::ostream* os) {
    *os << c.label;
}

class WavLoading : public testing::TestWithParam<WavCase> {};

TEST_P(WavLoading, DecodesEveryEncodingToTheSameFloats) {
    const WavCase& c = GetParam();
    const std::vector<float> pattern = {-1.0f, -0.5f, 0.0f, 0.25f, 0.5f, 0.75f, -0.125f, 0.999f};
    std::vector<float> samples;
    // Eight values three times make 24 samples, which divide evenly into 24 mono or 12 stereo
    // frames.
    for (int i = 0; i < 3; ++i)
        samples.insert(samples.end(), pattern.begin(), pattern.end());

    test::TempDir dir;
    const auto path = dir.write("tone.wav", wavFile(c.formatTag, c.bits, c.channels, c.rate, samples));
    const AudioClipLoadResult result = AudioClip::load(path);
    // An ASSERT, because the clip is dereferenced on the next line.
    ASSERT_TRUE(result.ok()) << result.error;
    const AudioClip& clip = *result.clip;
    EXPECT_EQ(clip.name(), "tone");
    EXPECT_EQ(clip.channels(), c.channels);
    EXPECT_EQ(clip.frequency(), c.rate);
    EXPECT_EQ(clip.frameCount(), samples.size() / c.channels);
    EXPECT_FLOAT_EQ(clip.length(), static_cast<float>(samples.size() / c.channels) / c.rate);
    ASSERT_EQ(clip.samples().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(clip.samples()[i], samples[i], c.tolerance) << "sample " << i;
}

// The integer tolerances are two steps of each depth, for example 2 / 128 = 1 / 64 for 8 bits.
// Floats are stored unchanged, so theirs is zero.
INSTANTIATE_TEST_SUITE_P(AudioClip, WavLoading,
                         testing::Values(WavCase{"u8_mono", 1, 8, 1, 11025, 1.0f / 64},
                                         WavCase{"s16_stereo", 1, 16, 2, 44100, 1.0f / 16384},
                                         WavCase{"s24_mono", 1, 24, 1, 48000, 1.0f / 4194304},
                                         WavCase{"f32_stereo", 3, 32, 2, 22050, 0.0f}),
                         [](const testing::TestParamInfo<WavCase>& info) { return info.param.label; });

// Root mean square, a measure of loudness. An empty span gives 0 rather than a division by zero,
// so a clip without samples fails the loudness check instead of yielding NaN.
double rms(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(AudioClip, LoadsOggVorbisWithItsExactLength) {
    struct Case {
        int channels;
        int rate;
        std::size_t frames;
    };
    // Lengths on and off the decoder's 128-sample steps, and over several Ogg pages.
    for (const Case c : {Case{1, 22050, 1000}, Case{2, 44100, 640}, Case{2, 48000, 48000}}) {
        // 1000 frames are 7 steps of 128 and 104 over, while 640 is exactly 5 steps and 48000
        // exactly 375.
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames");
        const test::TestVorbis ogg = test::makeTestVorbis(c.channels, c.rate, c.frames);
        test::TempDir dir;
        const AudioClipLoadResult result = AudioClip::load(dir.write("noise.ogg", ogg.bytes));
        ASSERT_TRUE(result.ok()) << result.error;
        const AudioClip& clip = *result.clip;
        EXPECT_EQ(clip.name(), "noise");
        EXPECT_EQ(clip.channels(), c.channels);
        EXPECT_EQ(clip.frequency(), c.rate);
        EXPECT_EQ(clip.frameCount(), ogg.frames);
        // Vorbis is lossy, so samples are not compared with the source. They must be finite and
        // within a bound that leaves room for overshoot past 1, and the rms check rules out
        // silence.
        bool finite = true;
        for (float s : clip.samples())
            finite = finite && std::isfinite(s) && std::abs(s) < 2.0f;
        EXPECT_TRUE(finite);
        EXPECT_GT(rms(clip.samples()), 0.01);
    }
}

/// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting from 0.
std::uint32_t oggCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Unreflected means the highest bit goes first, so each byte enters at the top of the
        // register and the loop below shifts its eight bits out.
        crc ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

TEST(AudioClip, AFileClaimingAnAbsurdLengthDecodesWhatItHolds) {
    test::TestVorbis ogg = test::makeTestVorbis(2, 8000, 500);
    std::vector<std::uint8_t>& b = ogg.bytes;
    // The last page's granule position is the stream's stated length: make it claim four billion frames.
    std::size_t last = 0;
    // Keeps the last "OggS" found. That page runs to the end of the buffer, which is why the
    // checksum below covers everything from `last` on.
    for (std::size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 'O' && b[i + 1] == 'g' && b[i + 2] == 'g' && b[i + 3] == 'S') last = i;
    const std::uint64_t granule = 0xF0000000u;
    // The granule position is a 64-bit little-endian field at byte 6 of the page header.
    for (int k = 0; k < 8; ++k)
        b[last + 6 + k] = static_cast<std::uint8_t>(granule >> (8 * k));
    // The checksum at bytes 22 to 25 is computed with its own field set to zero. It has to be
    // renewed after the edit, or a decoder would reject the page as damaged and the false length
    // would never be tried.
    for (int k = 0; k < 4; ++k)
        b[last + 22 + k] = 0;
    const std::uint32_t crc = oggCrc(b.data() + last, b.size() - last);
    for (int k = 0; k < 4; ++k)
        b[last + 22 + k] = static_cast<std::uint8_t>(crc >> (8 * k));

    const AudioClipLoadResult result = AudioClip::fromMemory(b, "liar");
    ASSERT_TRUE(result.ok()) << result.error;
    // Without the true end the last block is not trimmed; what comes back is what the data holds.
    EXPECT_GE(result.clip->frameCount(), ogg.frames);
    EXPECT_LT(result.clip->frameCount(), ogg.frames + 1024);
}

TEST(AudioClip, DecodesFromMemoryUnderTheGivenName) {
    const test::TestVorbis ogg = test::makeTestVorbis(1, 8000, 300);
    const AudioClipLoadResult fromOgg = AudioClip::fromMemory(ogg.bytes, "packed/hum");
    ASSERT_TRUE(fromOgg.ok()) << fromOgg.error;
    // The given name is kept whole, slash included, whereas load names a clip after its file
    // without folder or extension.
    EXPECT_EQ(fromOgg.clip->name(), "packed/hum");
    EXPECT_EQ(fromOgg.clip->frameCount(), 300u);

    const auto wav = wavFile(1, 16, 1, 8000, {0.5f, -0.5f});
    const AudioClipLoadResult fromWav = AudioClip::fromMemory(wav, "beep");
    ASSERT_TRUE(fromWav.ok()) << fromWav.error;
    EXPECT_EQ(fromWav.clip->frameCount(), 2u);
}

TEST(AudioClip, BadFilesGiveAnErrorNamingTheFile) {
    test::TempDir dir;
    // The right first four bytes followed by filler: enough to be taken for Ogg, so the failure
    // comes from the Vorbis reader and not from the format check.
    std::vector<std::uint8_t> brokenOgg = {'O', 'g', 'g', 'S'};
    brokenOgg.resize(200, 0x5a);
    // A well-formed RIFF whose only chunk is an empty "junk": its size of 12 is 4 bytes of "WAVE"
    // plus an 8-byte chunk header.
    std::vector<std::uint8_t> riffWithoutFormat = {'R', 'I', 'F', 'F', 12,  0,   0, 0, 'W', 'A',
                                                   'V', 'E', 'j', 'u', 'n', 'k', 0, 0, 0,   0};
    const std::string text = "not a sound\n";
    struct Case {
        std::string file;
        std::vector<std::uint8_t> bytes;
        bool create;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing.wav", {}, false, "cannot open"},
        {"empty.wav", {}, true, "not a WAV or Ogg Vorbis file"},
        {"notes.wav", {text.begin(), text.end()}, true, "not a WAV or Ogg Vorbis file"},
        {"noformat.wav", riffWithoutFormat, true, "cannot read the WAV data"},
        {"surround.wav", wavFile(1, 16, 3, 44100, std::vector<float>(9, 0.1f)), true, "3 channels"},
        {"broken.ogg", brokenOgg, true, "cannot read the Ogg Vorbis data"},
        {"surround.ogg", test::makeTestVorbis(3, 44100, 256).bytes, true, "3 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // For the missing file only the path is formed and nothing is written.
        const std::string path = c.create ? dir.write(c.file, c.bytes) : dir.file(c.file);
        // Opening for a later decode reads enough to find each of these at once.
        for (auto* read : {&AudioClip::load, &AudioClip::open}) {
            const AudioClipLoadResult result = read(path);
            EXPECT_FALSE(result.ok());
            EXPECT_THAT(result.error, HasSubstr(path));
            EXPECT_THAT(result.error, HasSubstr(c.says));
        }
    }
}

// decodePending returns false once nothing is left for it to do, so this loop ends with the queue
// empty. Clips left over from an earlier test would otherwise use up the budgets and change the
// results of the calls that follow.
void drainPendingDecodes() {
    while (AudioClip::decodePending(std::numeric_limits<std::size_t>::max())) {
    }
}

TEST(AudioClip, AnOpenedClipDecodesAShareAtATimeToTheSameSamples) {
    drainPendingDecodes();
    const test::TestVorbis ogg = test::makeTestVorbis(2, 44100, 30000);
    const AudioClipLoadResult whole = AudioClip::fromMemory(ogg.bytes, "whole");
    ASSERT_TRUE(whole.ok()) << whole.error;

    const AudioClipLoadResult opened = AudioClip::openMemory(ogg.bytes, "later");
    ASSERT_TRUE(opened.ok()) << opened.error;
    const AudioClip& clip = *opened.clip;
    // Channels and rate are already known at this point, before the samples are decoded.
    EXPECT_FALSE(clip.isDecoded());
    EXPECT_EQ(clip.channels(), 2);
    EXPECT_EQ(clip.frequency(), 44100);
    int calls = 0;
    while (AudioClip::decodePending(4096))
        ++calls;
    // 30000 frames against a budget of 4096 would take at least seven full shares; asking for more
    // than 3 calls leaves room for calls that go past their budget.
    EXPECT_GT(calls, 3) << "decoded in one go";
    EXPECT_TRUE(clip.isDecoded());
    EXPECT_EQ(clip.frameCount(), ogg.frames);
    EXPECT_TRUE(std::ranges::equal(clip.samples(), whole.clip->samples()));
}

TEST(AudioClip, AnOpenedClipKnowsItsLengthAtOnceAndAskingForItsSamplesFinishesTheDecode) {
    drainPendingDecodes();
    const test::TestVorbis ogg = test::makeTestVorbis(1, 22050, 5000);
    const auto whole = AudioClip::fromMemory(ogg.bytes, "whole").clip;
    ASSERT_TRUE(whole);
    const auto clip = AudioClip::openMemory(ogg.bytes, "asked").clip;
    ASSERT_TRUE(clip);
    // A small share out of 5000 frames, so the checks that follow meet a clip whose decode is
    // unfinished.
    AudioClip::decodePending(100); // part way
    EXPECT_EQ(clip->frameCount(), ogg.frames);
    EXPECT_FLOAT_EQ(clip->length(), whole->length());
    EXPECT_FALSE(clip->isDecoded()) << "the length is the stated one";
    clip->decodeAhead(1000);
    EXPECT_FALSE(clip->isDecoded());
    // At least, not exactly, 1000: a decoder yields whole blocks and may go past the request.
    EXPECT_GE(clip->decodedSamples().size(), 1000u);
    // samples() completes the decode, so the checks for an unfinished clip have to come before
    // this line.
    EXPECT_TRUE(std::ranges::equal(clip->samples(), whole->samples()));
    EXPECT_TRUE(clip->isDecoded());

    // A clip let go before its turn is dropped, not decoded for nobody.
    auto dropped = AudioClip::openMemory(ogg.bytes, "dropped").clip;
    dropped.reset();
    // False also relies on the first clip having been finished above; otherwise it could still be
    // waiting for its turn.
    EXPECT_FALSE(AudioClip::decodePending(1));
}

TEST(AudioClip, ALongClipIsLeftToTheVoiceThatPlaysIt) {
    drainPendingDecodes();
    // Nine seconds of sound at 8000 frames a second.
    const test::TestVorbis ogg = test::makeTestVorbis(1, 8000, 9 * 8000);
    const auto music = AudioClip::openMemory(ogg.bytes, "music").clip;
    ASSERT_TRUE(music);
    // Even an unlimited budget finds no work here, though the clip is not decoded: clips this long
    // are passed over by the shared decode.
    EXPECT_FALSE(AudioClip::decodePending(std::numeric_limits<std::size_t>::max()));
    EXPECT_FALSE(music->isDecoded());
    // decodedSamples() shows only what is ready and starts no decode, unlike samples().
    EXPECT_TRUE(music->decodedSamples().empty());
    EXPECT_EQ(music->frameCount(), ogg.frames);
}

TEST(AudioClip, AnOpenedClipWhoseDataIsBrokenLogsTheFileAndStaysSilent) {
    drainPendingDecodes();
    const test::TestVorbis ogg = test::makeTestVorbis(1, 8000, 2000);
    // The first page (the identification header) intact, everything after it garbage.
    const std::size_t firstPage = 27 + ogg.bytes[26] + 30;
    std::vector<std::uint8_t> broken(ogg.bytes.begin(), ogg.bytes.begin() + firstPage);
    broken.resize(ogg.bytes.size(), 0xa5);
    test::TempDir dir;
    const std::string path = dir.write("broken.ogg", broken);

    // Throws away earlier log lines so that the count below covers this clip alone.
    Log::drain();
    const AudioClipLoadResult result = AudioClip::open(path);
    // Opening succeeds because the identification header is intact; the damage comes to light in
    // the decode below.
    ASSERT_TRUE(result.ok()) << result.error;
    drainPendingDecodes();
    EXPECT_TRUE(result.clip->isDecoded());
    // A failed decode still counts as decoded, with no frames, so the clip does not stay pending,
    // and its error is logged just once.
    EXPECT_EQ(result.clip->frameCount(), 0u);
    const std::vector<LogLine> lines = Log::drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_THAT(lines[0].text, HasSubstr(path));
    EXPECT_THAT(lines[0].text, HasSubstr("cannot read the Ogg Vorbis data"));
}

} // namespace
} // namespace engine
