/*
 * Checks AudioDevice by the samples it mixes: the tests play generated tones or test Vorbis clips,
 * pull the mix out with render, and compare levels, pitch or whole waveforms. On a loopback device
 * render moves sound time forward, while update does the per-frame work such as giving ended
 * voices back, so the tests that need both render first and update after. The master volume and
 * the list of started clips are static and outlive a device, which is why the fixture resets them.
 * The last test takes a default device without a backend instead, where update alone moves time.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "tests/unit/audio/AudioLevels.h"
#include "tests/unit/audio/TestVorbis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// No test may reach a sound card: with a backend list naming no real backend the default device
// never opens, on every machine, and the silent fallback is what these tests see.
const bool kNoSoundCard = [] { return setenv("ALSOFT_DRIVERS", "gw-no-backend", 1) == 0; }();

using test::kRate;
using test::Levels;
using test::rms;
using test::sine;
using test::upwardCrossings;

// Gives the tests a known global state, a way to build loopback devices and a level measurement.
// Devices are made inside the tests, since several need a fresh one per case or two in succession.
class AudioDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // Fails the test at once if the environment variable could not be set, since a real sound
        // card might then be opened.
        ASSERT_TRUE(kNoSoundCard);
        AudioDevice::setMasterVolume(1);
        // Throws away starts recorded by earlier tests, so the tests that compare the drained list
        // see only their own.
        AudioDevice::drainStartedClips();
    }
    // Some tests end with the master volume at 0 or 0.5; as it is static, that would carry over
    // into whatever runs next in this process.
    void TearDown() override { AudioDevice::setMasterVolume(1); }

    // Lets gain changes settle (OpenAL ramps them), then measures a quarter second.
    Levels settle(AudioDevice& device) {
        // The result is dropped on purpose: these frames hold the ramp from the old gain to the
        // new one, and would pull the measured level towards the old value.
        device.render(2048);
        return rms(device.render(kRate / 4));
    }

    // Tests about taking over or reusing voices pass 1 or 2 to fill the pool quickly; the others
    // have room to spare with 8.
    AudioDevice loopback(int voices = 8) { return AudioDevice({AudioOutput::Loopback, kRate, voices}); }

    // Half a second at 400 Hz is exactly 200 cycles, so the tone loops without a jump that would
    // disturb levels or crossing counts.
    std::shared_ptr<AudioClip> m_tone = sine("tone", 400, 0.5f);
};

TEST_F(AudioDeviceTest, ALoopbackDeviceRendersAClipAtItsPitch) {
    // Each pitch gets its own device, so nothing of the previous voice is left in the mix.
    for (const float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "pitch " << pitch);
        AudioDevice device = loopback();
        ASSERT_TRUE(device.isLoopback());
        ASSERT_FALSE(device.hasOutput());
        EXPECT_EQ(rms(device.render(1024)).both(), 0.0);

        AudioVoiceSettings settings;
        settings.pitch = pitch;
        // At pitch 2 the half-second tone lasts only a quarter second, so it has to loop to fill
        // the full second measured below.
        settings.loop = true;
        const AudioVoice voice = device.play(m_tone, settings);
        ASSERT_TRUE(voice.isValid());
        EXPECT_TRUE(device.isPlaying(voice));
        // Skips the start of the voice, so that the counted second holds only steady tone.
        device.render(1024);
        const std::vector<float> second = device.render(kRate);
        // Exactly one second was rendered, so the number of upward crossings is the frequency in
        // Hz: pitch 2 should give 800, with 16 either way allowed.
        EXPECT_NEAR(upwardCrossings(second), 400 * pitch, 400 * pitch * 0.02);
        const Levels l = rms(second);
        EXPECT_GT(l.both(), 0.1);
        EXPECT_NEAR(l.left, l.right, l.both() * 0.01) << "a 2D voice is centred";
    }
}

// With a single voice the second play must land in the slot the first one had, which makes the
// first handle stale.
TEST_F(AudioDeviceTest, StoppingSilencesAVoiceAndAStaleVoiceIsIgnored) {
    AudioDevice device = loopback(1);
    AudioVoiceSettings looping;
    looping.loop = true;
    const AudioVoice first = device.play(m_tone, looping);
    device.stop(first);
    EXPECT_FALSE(device.isPlaying(first));
    EXPECT_EQ(device.activeVoiceCount(), 0);
    EXPECT_EQ(rms(device.render(2048)).both(), 0.0);

    // The one voice slot is reused; the old handle must not reach the new sound.
    const AudioVoice second = device.play(m_tone, looping);
    ASSERT_EQ(second.slot, first.slot);
    // The slot is the same but the handles differ, so a handle carries more than its slot; that is
    // how the device can tell a stale one.
    ASSERT_NE(second, first);
    // Either of these two calls would silence the new sound if the device went by the slot alone.
    device.setVolume(first, 0);
    device.stop(first);
    EXPECT_TRUE(device.isPlaying(second));
    EXPECT_GT(settle(device).both(), 0.1);
}

TEST_F(AudioDeviceTest, MasterAndVoiceVolumesScaleTheOutput) {
    AudioDevice device = loopback();
    AudioVoiceSettings looping;
    looping.loop = true;
    const AudioVoice voice = device.play(m_tone, looping);
    // The reference level at master 1 and voice 1. The cases are ratios to it, so they don't
    // depend on the tone's own amplitude.
    const double full = settle(device).both();
    ASSERT_GT(full, 0.1);

    struct Case {
        float master;
        float voice;
        double expected;
    };
    // The two volumes multiply: 0.5 and 0.5 give 0.25. The last case follows the silent one to
    // show that a voice turned down to 0 keeps playing and comes back at full level.
    for (const Case c : {Case{0.5f, 1, 0.5}, Case{1, 0.5f, 0.5}, Case{0.5f, 0.5f, 0.25}, Case{0.25f, 1, 0.25},
                         Case{0, 1, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << ", voice " << c.voice);
        AudioDevice::setMasterVolume(c.master);
        device.setVolume(voice, c.voice);
        EXPECT_NEAR(settle(device).both() / full, c.expected, 0.01);
    }

    // Values outside 0 to 1 are clamped, so 7 reads back as 1 and -1 as 0.
    AudioDevice::setMasterVolume(7);
    EXPECT_EQ(AudioDevice::masterVolume(), 1.0f);
    AudioDevice::setMasterVolume(-1);
    EXPECT_EQ(AudioDevice::masterVolume(), 0.0f);
}

TEST_F(AudioDeviceTest, TheMasterVolumeOutlivesTheDevice) {
    AudioVoiceSettings looping;
    looping.loop = true;
    double full = 0;
    {
        AudioDevice device = loopback();
        device.play(m_tone, looping);
        full = settle(device).both();
        // Set just before the device is destroyed, so the second device can only get the value
        // from the static state.
        AudioDevice::setMasterVolume(0.5f);
    }
    EXPECT_EQ(AudioDevice::masterVolume(), 0.5f);
    AudioDevice later = loopback();
    later.play(m_tone, looping);
    EXPECT_NEAR(settle(later).both() / full, 0.5, 0.01);
}

TEST_F(AudioDeviceTest, TheListenerPoseDecidesWhichEarHearsASource) {
    struct Case {
        const char* label;
        Vector3 listener;
        Quaternion rotation;
        Vector3 source;
        bool leftLouder;
    };
    // The table takes +X as right, +Y as up and +Z as forward. That is left-handed while OpenAL is
    // right-handed, so a missed axis conversion swaps the ears. The moved listener hears the
    // source at 7 - 10 = -3, the same as the first case; the half turn and the roll each bring -X
    // to the right ear.
    const std::vector<Case> cases = {
        {"facing +Z, source at -X", {0, 0, 0}, math::identity(), {-3, 0, 0}, true},
        {"facing +Z, source at +X", {0, 0, 0}, math::identity(), {3, 0, 0}, false},
        {"facing +X, source at +Z", {0, 0, 0}, math::euler({0, 90, 0}), {0, 0, 3}, true},
        {"facing -Z, source at -X", {0, 0, 0}, math::euler({0, 180, 0}), {-3, 0, 0}, false},
        {"moved to x=10, source at x=7", {10, 0, 0}, math::identity(), {7, 0, 0}, true},
        {"upside down, source at -X", {0, 0, 0}, math::euler({0, 0, 180}), {-3, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AudioDevice device = loopback();
        device.setListenerPose(c.listener, c.rotation);
        AudioVoiceSettings settings;
        settings.spatial = true;
        settings.position = c.source;
        settings.loop = true;
        device.play(m_tone, settings);
        const Levels l = settle(device);
        if (c.leftLouder)
            EXPECT_GT(l.left, 2 * l.right) << l.left << " vs " << l.right;
        else
            EXPECT_GT(l.right, 2 * l.left) << l.left << " vs " << l.right;
    }
}

TEST_F(AudioDeviceTest, SpatialVoicesFadeWithDistanceAnd2DVoicesDoNot) {
    // Measures one placement on a fresh device, so the ratios below compare voices that differ
    // only in position.
    auto level = [&](bool spatial, Vector3 position) {
        AudioDevice device = loopback();
        AudioVoiceSettings settings;
        settings.spatial = spatial;
        settings.position = position;
        settings.loop = true;
        const AudioVoice voice = device.play(m_tone, settings);
        device.setPosition(voice, position); // also through the setter
        return settle(device).both();
    };
    // Gain is minDistance / distance: twice as far, half the amplitude.
    EXPECT_NEAR(level(true, {0, 0, 2}) / level(true, {0, 0, 4}), 2.0, 0.05);
    // minDistance is left at its default. Equal levels at 0.5 and 1 need it to be about 1 or more,
    // and the halving from 2 to 4 above needs it to be about 2 or less.
    EXPECT_NEAR(level(true, {0, 0, 0.5f}) / level(true, {0, 0, 1}), 1.0, 0.05)
        << "full volume inside minDistance";
    EXPECT_NEAR(level(false, {0, 0, 40}) / level(false, {0, 0, 0}), 1.0, 0.01);
}

TEST_F(AudioDeviceTest, AOneShotGivesItsVoiceBackWhenTheClipEnds) {
    AudioDevice device = loopback();
    auto blip = sine("blip", 800, 0.1f);
    const AudioVoice voice = device.playOneShotAt(blip, {1, 0, 2}, 0.8f);
    ASSERT_TRUE(voice.isValid());
    device.render(kRate / 20);
    // An update without elapsed time must not end a voice that is only halfway through its 0.1
    // second clip.
    device.update(0);
    EXPECT_TRUE(device.isPlaying(voice));
    EXPECT_EQ(device.activeVoiceCount(), 1);
    EXPECT_GT(blip.use_count(), 1) << "the voice holds its clip while it plays";

    device.render(kRate / 10);
    // 0.15 seconds have now been rendered, so the clip is over. The voice counts as stopped even
    // before update runs; the count and the clip reference are checked after it.
    EXPECT_FALSE(device.isPlaying(voice));
    device.update(0);
    EXPECT_EQ(device.activeVoiceCount(), 0);
    EXPECT_EQ(blip.use_count(), 1) << "the voice let go of its clip";
    EXPECT_EQ(rms(device.render(1024)).both(), 0.0);
}

// The half-second clip is rendered in one call with no update in between, so the undecoded clip
// must sound right from play and render alone. The samples have to match exactly, not just
// closely.
TEST_F(AudioDeviceTest, AClipStillDecodingStartsAtOnceAndSoundsTheSameAsADecodedOne) {
    const test::TestVorbis ogg = test::makeTestVorbis(1, kRate, kRate / 2);
    const auto whole = AudioClip::fromMemory(ogg.bytes, "whole").clip;
    const auto later = AudioClip::openMemory(ogg.bytes, "later").clip;
    ASSERT_TRUE(whole && later);
    ASSERT_FALSE(later->isDecoded());
    std::vector<std::vector<float>> heard;
    for (const auto& clip : {whole, later}) {
        AudioDevice device = loopback();
        ASSERT_TRUE(device.play(clip).isValid());
        heard.push_back(device.render(kRate * 3 / 4));
    }
    EXPECT_GT(rms(heard[0]).both(), 0.01);
    ASSERT_EQ(heard[0].size(), heard[1].size());
    float worst = 0;
    for (std::size_t i = 0; i < heard[0].size(); ++i)
        worst = std::max(worst, std::abs(heard[0][i] - heard[1][i]));
    EXPECT_EQ(worst, 0.0f);
}

// Plays `clip` on a fresh loopback device for `seconds`, a 60th of a second a frame as the game runs.
std::vector<float> hear(const std::shared_ptr<AudioClip>& clip, bool loop, float seconds,
                        float frameSeconds = 1.0f / 60) {
    AudioDevice device({AudioOutput::Loopback, kRate, 4});
    AudioVoiceSettings settings;
    settings.loop = loop;
    const AudioVoice voice = device.play(clip, settings);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(voice.isValid());
    std::vector<float> out;
    const int perFrame = static_cast<int>(frameSeconds * kRate);
    // Runs whole frames, so it may go past the requested time: 3.3 seconds in frames of 1.5 gives
    // three frames, 4.5 seconds.
    for (int frames = 0; frames < static_cast<int>(seconds * kRate); frames += perFrame) {
        const std::vector<float> part = device.render(perFrame);
        out.insert(out.end(), part.begin(), part.end());
        // Comes after render, as in a game frame: what was queued before must last through the
        // whole frame that was just rendered.
        device.update(frameSeconds);
    }
    return out;
}

// Largest difference between two samples at the same index. A size mismatch is reported as a
// failure, but the loop stops at the shorter one and never reads past an end.
float worstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST_F(AudioDeviceTest, ALongClipStillDecodingStreamsAndLoopsWithoutASeam) {
    struct Case {
        int channels;
        int rate; // another rate than the device's is resampled across the queue's buffers
        bool loop;
        float frameSeconds; // a frame longer than the queue lets the source run dry
    };
    const Case cases[] = {{1, kRate, false, 1.0f / 60},
                          {2, 44100, true, 1.0f / 60},
                          {1, 22050, true, 1.0f / 30},
                          {2, kRate, true, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " channels at " << c.rate << (c.loop ? ", looping" : "")
                     << ", frames of " << c.frameSeconds << " s");
        // The clip lasts 1.3 seconds, so a looping run of 3.3 seconds crosses the seams at 1.3 and
        // 2.6, and a single pass of 1.5 seconds includes the silence after the end.
        const test::TestVorbis ogg = test::makeTestVorbis(c.channels, c.rate, c.rate * 13 / 10);
        const auto whole = AudioClip::fromMemory(ogg.bytes, "whole").clip;
        ASSERT_TRUE(whole);
        const float seconds = c.loop ? 3.3f : 1.5f; // past two seams, or past the end
        // The fully decoded clip is the reference: the streamed one must give the same waveform
        // under the same frame pattern.
        const std::vector<float> oneBuffer = hear(whole, c.loop, seconds, c.frameSeconds);
        const auto later = AudioClip::openMemory(ogg.bytes, "later").clip;
        const std::vector<float> queued = hear(later, c.loop, seconds, c.frameSeconds);
        EXPECT_GT(rms(oneBuffer).both(), 0.01);
        if (c.frameSeconds < 1) {
            EXPECT_LT(worstDifference(oneBuffer, queued), 1e-5f);
        } else {
            // Ran dry between frames: it goes on where it stopped, so it sounds at the start of every frame.
            const std::size_t frame = static_cast<std::size_t>(c.frameSeconds * kRate) * 2;
            for (std::size_t start = 0; start + 2048 <= queued.size(); start += frame)
                EXPECT_GT(rms({queued.begin() + static_cast<std::ptrdiff_t>(start),
                               queued.begin() + static_cast<std::ptrdiff_t>(start + 2048)})
                              .both(),
                          0.01)
                    << "at frame " << start / frame;
        }
        EXPECT_TRUE(later->isDecoded());
    }
}

TEST_F(AudioDeviceTest, AStreamingVoiceEndsWithItsClipAndALoopSwitchedOffFinishesItsPass) {
    const test::TestVorbis ogg = test::makeTestVorbis(1, kRate, kRate);
    for (const bool loopFirst : {false, true}) {
        SCOPED_TRACE(loopFirst ? "loop switched off" : "no loop");
        AudioDevice device = loopback();
        const auto clip = AudioClip::openMemory(ogg.bytes, "hum").clip;
        AudioVoiceSettings settings;
        settings.loop = loopFirst;
        const AudioVoice voice = device.play(clip, settings);
        ASSERT_TRUE(voice.isValid());
        for (int frame = 0; frame < 30; ++frame) { // half the clip
            device.render(kRate / 60);
            device.update(1.0f / 60);
        }
        if (loopFirst) device.setLoop(voice, false);
        // 30 + 28 frames make 58/60 of a second, just short of the one-second clip; the 4 after
        // them reach 62/60, just past it. Switching the loop off halfway must lead to the same end
        // as never looping.
        for (int frame = 0; frame < 28; ++frame) {
            device.render(kRate / 60);
            device.update(1.0f / 60);
        }
        EXPECT_TRUE(device.isPlaying(voice)) << "ended early";
        for (int frame = 0; frame < 4; ++frame) {
            device.render(kRate / 60);
            device.update(1.0f / 60);
        }
        EXPECT_FALSE(device.isPlaying(voice));
        EXPECT_EQ(device.activeVoiceCount(), 0);
        EXPECT_EQ(rms(device.render(1024)).both(), 0.0);
    }
}

TEST_F(AudioDeviceTest, AStreamWhoseDataBreaksOffPlaysWhatItHadAndGivesItsVoiceBack) {
    test::TestVorbis ogg = test::makeTestVorbis(1, kRate, 2 * kRate);
    // Overwrites the second half of the file and leaves the start intact, so the clip still opens
    // and has sound to play before the data breaks off.
    std::fill(ogg.bytes.begin() + static_cast<std::ptrdiff_t>(ogg.bytes.size() / 2), ogg.bytes.end(), 0xa5);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        const auto clip = AudioClip::openMemory(ogg.bytes, "sounds/cut.ogg").clip;
        ASSERT_TRUE(clip);
        // Drained after opening, so the single line expected below comes from playback.
        Log::drain();
        AudioDevice device = loopback();
        AudioVoiceSettings settings;
        settings.loop = loop;
        const AudioVoice voice = device.play(clip, settings);
        ASSERT_TRUE(voice.isValid());
        EXPECT_GT(rms(device.render(kRate / 10)).both(), 0.01);
        // 150 frames are 2.5 seconds, longer than the 2 second clip. The limit keeps the test from
        // hanging, and a looping voice that started over instead of ending would still be playing
        // when it is reached.
        for (int frame = 0; frame < 150 && device.isPlaying(voice); ++frame) {
            device.render(kRate / 60);
            device.update(1.0f / 60);
        }
        device.update(0);
        EXPECT_FALSE(device.isPlaying(voice));
        EXPECT_EQ(device.activeVoiceCount(), 0);
        const std::vector<LogLine> lines = Log::drain();
        // The break is logged once, not again on each frame or loop pass, and the line names the
        // clip.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0].text, testing::HasSubstr("sounds/cut.ogg"));
    }
}

TEST_F(AudioDeviceTest, AFullPoolTakesOverTheOldestVoiceThatDoesNotLoop) {
    AudioDevice device = loopback(2);
    AudioVoiceSettings looping;
    looping.loop = true;
    const AudioVoice once = device.play(m_tone);
    const AudioVoice loop = device.play(m_tone, looping);
    // Both voices are taken, and the looping one is spared, so this play takes over the one that
    // does not loop.
    const AudioVoice newest = device.play(m_tone);
    EXPECT_FALSE(device.isPlaying(once));
    EXPECT_TRUE(device.isPlaying(loop));
    EXPECT_TRUE(device.isPlaying(newest));

    const AudioVoice secondLoop = device.play(m_tone, looping);
    EXPECT_FALSE(device.isPlaying(newest));
    EXPECT_TRUE(device.isPlaying(secondLoop));
    // With only looping voices left nothing may be taken over: play returns an invalid handle and
    // both loops go on.
    EXPECT_FALSE(device.play(m_tone).isValid()) << "every voice loops";
    EXPECT_TRUE(device.isPlaying(loop));
    EXPECT_TRUE(device.isPlaying(secondLoop));
}

TEST_F(AudioDeviceTest, EveryStartIsRecordedInOrder) {
    // One voice means each successful start cuts off the one before; the record must keep them all
    // the same.
    AudioDevice device = loopback(1);
    auto click = sine("click", 1000, 0.05f);
    auto empty = AudioClip::fromSamples("empty", 1, kRate, {});
    device.play(m_tone);
    device.playOneShotAt(click, {0, 0, 1});
    device.play(m_tone);
    // A clip without samples gets no voice, yet the attempt is still recorded, as the last name in
    // the list shows.
    EXPECT_FALSE(device.play(empty).isValid());
    EXPECT_THAT(AudioDevice::drainStartedClips(), testing::ElementsAre("tone", "click", "tone", "empty"));
    EXPECT_TRUE(AudioDevice::drainStartedClips().empty());
}

TEST_F(AudioDeviceTest, WithoutASoundCardTheDefaultDeviceMixesSilentlyInStepWithUpdate) {
    Log::drain();
    AudioDevice device;
    // A second device on the same machine must be just as quiet in the log as the first.
    AudioDevice second;
    EXPECT_FALSE(device.hasOutput());
    EXPECT_FALSE(device.isLoopback());
    EXPECT_TRUE(Log::drain().empty()) << "a machine without sound logs the same as one with sound";

    auto blip = sine("blip", 800, 0.1f);
    const AudioVoice voice = device.playOneShotAt(blip, {0, 0, 1});
    ASSERT_TRUE(voice.isValid());
    // Nothing is rendered here; the time passed to update moves the silent mix. After 0.05 seconds
    // the 0.1 second clip still plays, and the two steps of 0.03 bring it to 0.11, past its end.
    device.update(0.05f);
    EXPECT_TRUE(device.isPlaying(voice));
    EXPECT_EQ(device.activeVoiceCount(), 1);
    device.update(0.03f);
    device.update(0.03f);
    EXPECT_FALSE(device.isPlaying(voice));
    EXPECT_EQ(device.activeVoiceCount(), 0);
    EXPECT_THAT(AudioDevice::drainStartedClips(), testing::ElementsAre("blip"));
}

} // namespace
} // namespace engine
