// The generated game sounds: tools/soundgen run as the build runs it, its files read back through
// AudioClip; the Ogg Vorbis clips the game ships held to the lossless WAV of the same synthesis.
#include "engine/audio/AudioClip.h"

#include "tests/unit/audio/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// Splits the comma-separated list the build passes in; "a,b" gives "a" and "b", and spaces are not
// trimmed.
std::vector<std::string> soundNames() {
    std::vector<std::string> names;
    std::stringstream list(GW_SOUND_NAMES);
    for (std::string name; std::getline(list, name, ',');)
        names.push_back(name);
    return names;
}

// Arguments go into the shell command as they are, so callers put the quotes around paths
// themselves. The result is the raw status from std::system, which the tests compare with zero and
// nothing else.
int runSoundgen(const std::string& arguments) {
    const std::string command = std::string("'") + GW_SOUNDGEN_EXE + "' " + arguments + " 2>/dev/null";
    return std::system(command.c_str());
}

// Bare names in a sorted set, so the result depends neither on the folder nor on the order in
// which the file system lists it. A missing folder throws.
std::set<std::string> filesIn(const std::filesystem::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.insert(entry.path().filename().string());
    return files;
}

// Searching backwards from position 0 can match nowhere but at the start, which makes this a
// prefix test.
bool isMusic(const std::string& name) {
    return name.rfind("music", 0) == 0;
}

TEST(Soundgen, WritesEveryListedClipWithTheSameBytesOnEveryRun) {
    test::TempDir dir;
    const auto first = dir.path() / "first";
    const auto second = dir.path() / "second";
    ASSERT_EQ(runSoundgen("'" + first.string() + "'"), 0);
    ASSERT_EQ(runSoundgen("'" + second.string() + "'"), 0);

    std::set<std::string> expected;
    for (const auto& name : soundNames())
        expected.insert(name + ".ogg");
    EXPECT_EQ(filesIn(first), expected) << "the clips soundgen makes and the build's list agree";
    for (const auto& file : expected) {
        SCOPED_TRACE(file);
        const auto a = test::readBytes(first / file);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == test::readBytes(second / file)) << "differs between runs";
    }
}

TEST(Soundgen, AnUnknownClipNameFailsAndWritesNothing) {
    test::TempDir dir;
    const auto out = dir.path() / "out";
    EXPECT_NE(runSoundgen("'" + out.string() + "' click no_such_clip"), 0);
    EXPECT_FALSE(std::filesystem::exists(out / "click.ogg"));
}

struct Measures {
    double rms = 0;
    float peak = 0;
};

// Takes the samples of all channels together. An empty span gives 0/0, a NaN rms, which fails the
// audible check.
Measures measure(std::span<const float> samples) {
    Measures m;
    double sum = 0;
    for (float s : samples) {
        sum += static_cast<double>(s) * s;
        m.peak = std::max(m.peak, std::abs(s));
    }
    m.rms = std::sqrt(sum / static_cast<double>(samples.size()));
    return m;
}

// The step from the last frame back to the first, against the largest step the music makes anyway
// around it: above 1, the wrap is a click that the music itself does not mask.
double wrapJumpRatio(const AudioClip& clip, int channel) {
    const auto s = clip.samples();
    const std::size_t frames = clip.frameCount();
    const int ch = clip.channels();
    auto at = [&](std::size_t frame) { return s[(frame % frames) * ch + channel]; };
    // Starts above zero so that a silent stretch around the seam does not cause a division by
    // zero.
    double local = 1e-6;
    // Needs at least 256 frames. With 1000 frames, i runs from 744 to 1255 and at() folds 1000 and
    // above back to the start, so both sides of the seam are covered.
    for (std::size_t i = frames - 256; i < frames + 256; ++i) {
        // This step is the wrap itself; counting it would keep the ratio from ever exceeding 1.
        if (i == frames - 1) continue;
        local = std::max(local, static_cast<double>(std::abs(at(i + 1) - at(i))));
    }
    return std::abs(at(0) - at(frames - 1)) / local;
}

TEST(Soundgen, EveryClipIsPlayableAndFitsItsUse) {
    test::TempDir dir;
    ASSERT_EQ(runSoundgen("'" + dir.path().string() + "'"), 0);
    for (const auto& name : soundNames()) {
        SCOPED_TRACE(name);
        const AudioClipLoadResult result = AudioClip::load(dir.file(name + ".ogg"));
        ASSERT_TRUE(result.ok()) << result.error;
        const AudioClip& clip = *result.clip;
        EXPECT_EQ(clip.frequency(), 44100);
        const Measures m = measure(clip.samples());
        EXPECT_GT(m.rms, 0.02) << "audible";
        EXPECT_LT(m.peak, 0.95f) << "never clips";
        EXPECT_GT(m.peak, 0.5f) << "normalised";
        if (isMusic(name)) {
            EXPECT_EQ(clip.channels(), 2);
            EXPECT_GE(clip.length(), 12.0f);
            EXPECT_LE(clip.length(), 30.0f);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT(wrapJumpRatio(clip, ch), 1.0) << "no click at the loop point, channel " << ch;
        } else {
            EXPECT_EQ(clip.channels(), 1) << "effects are mono so they can be placed in the world";
            EXPECT_GE(clip.length(), 0.05f);
            EXPECT_LE(clip.length(), 3.0f);
        }
    }
    EXPECT_FALSE(test::readBytes(dir.file("footstep1.ogg")) == test::readBytes(dir.file("footstep2.ogg")))
        << "footstep variants differ";
}

// How far a decoded clip is from the synthesis it was encoded from.
struct Likeness {
    double snrDb = 0;         // whole clip: signal power over the power of the difference
    double worstWindowDb = 0; // the 20 ms window whose loudness strays furthest, in dB either way
};

Likeness compare(const AudioClip& reference, const AudioClip& decoded) {
    const auto a = reference.samples();
    const auto b = decoded.samples();
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        signal += static_cast<double>(a[i]) * a[i];
        noise += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    }
    Likeness l;
    l.snrDb = 10 * std::log10(signal / std::max(noise, 1e-12));
    const std::size_t window = static_cast<std::size_t>(reference.frequency() / 50) * reference.channels();
    for (std::size_t start = 0; start + window <= a.size(); start += window) {
        const Measures ra = measure(a.subspan(start, window));
        const Measures rb = measure(b.subspan(start, window));
        // Quiet windows (below -40 dBFS) are the codec's to shape; what is heard must keep its level.
        if (ra.rms < 0.01) continue;
        l.worstWindowDb =
            std::max(l.worstWindowDb, std::abs(20 * std::log10(std::max(rb.rms, 1e-9) / ra.rms)));
    }
    return l;
}

TEST(Soundgen, EncodedClipsDecodeCloseToTheSynthesis) {
    test::TempDir dir;
    const auto wav = dir.path() / "wav";
    const auto ogg = dir.path() / "ogg";
    ASSERT_EQ(runSoundgen("--wav '" + wav.string() + "'"), 0);
    ASSERT_EQ(runSoundgen("'" + ogg.string() + "'"), 0);
    for (const auto& name : soundNames()) {
        SCOPED_TRACE(name);
        const AudioClipLoadResult reference = AudioClip::load((wav / (name + ".wav")).string());
        const AudioClipLoadResult decoded = AudioClip::load((ogg / (name + ".ogg")).string());
        ASSERT_TRUE(reference.ok()) << reference.error;
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ASSERT_EQ(decoded.clip->channels(), reference.clip->channels());
        ASSERT_EQ(decoded.clip->frequency(), reference.clip->frequency());
        // Sample for sample in time: a shift, a lost block or padding at either end shows here or below.
        ASSERT_EQ(decoded.clip->frameCount(), reference.clip->frameCount());
        const Likeness l = compare(*reference.clip, *decoded.clip);
        // A perceptual codec at these rates keeps the waveform to about 15 to 25 dB; a swapped channel,
        // a shift of a few samples or a wrong rate leaves it near 0 dB.
        EXPECT_GT(l.snrDb, 12.0);
        EXPECT_LT(l.worstWindowDb, 3.0) << "a stretch of the clip is louder or quieter than synthesised";
        if (isMusic(name)) {
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT(wrapJumpRatio(*decoded.clip, ch), 1.0)
                    << "no click at the loop point, channel " << ch;
        }
    }
    // Music is most of the download; what ships must stay a small fraction of the lossless size.
    for (const char* name : {"music1", "music2"})
        EXPECT_LT(std::filesystem::file_size(ogg / (std::string(name) + ".ogg")) * 8,
                  std::filesystem::file_size(wav / (std::string(name) + ".wav")))
            << name;
}

} // namespace
} // namespace engine
