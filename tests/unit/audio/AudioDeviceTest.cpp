/*
 * Tests the mixer by listening to it: a loopback device returns the mixed stereo samples from
 * render, and the tests measure their level and pitch. On such a device sound advances only when
 * render is called, so the number of frames rendered is the clock. AudioVoice handles returned by
 * play and playOneShotAt are used to query and change single sounds. Master volume and the list of
 * started clips are static and outlive a device, so the fixture resets them around a test. The
 * last test uses a default device, which advances through update instead.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "tests/unit/audio/AudioLevels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// Gives the tests a known static state, a tone to play and a way to measure the mix.
class AudioDeviceTest : public testing::Test {
protected:
    // Clips started by an earlier test would otherwise show up in this test's list of started
    // clips.
    void SetUp() override {
        ASSERT_TRUE(kNoSoundCard);
        AudioDevice::setMasterVolume(1);
        AudioDevice::drainStartedClips();
    }
    void TearDown() override { AudioDevice::setMasterVolume(1); }

    // Lets gain changes settle (OpenAL ramps them), then measures a quarter second.
    Levels settle(AudioDevice& device) {
        // 2048 frames are about 43 ms and their output is thrown away. The quarter second measured
        // next holds 100 whole periods of the 400 Hz tone, so the level does not depend on where
        // in a period it begins.
        device.render(2048);
        return rms(device.render(kRate / 4));
    }

    // The device is built directly in the caller's variable, without a move or copy. The voice
    // count is small in the tests that need a full pool.
    AudioDevice loopback(int voices = 8) { return AudioDevice({AudioOutput::Loopback, kRate, voices}); }

    // Half a second at 400 Hz is 200 whole periods, so the loop point joins without a click that
    // would disturb level or crossing counts.
    std::shared_ptr<AudioClip> m_tone = sine("tone", 400, 0.5f);
};

TEST_F(AudioDeviceTest, ALoopbackDeviceRendersAClipAtItsPitch) {
    for (const float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(testing::Message() << "pitch " << pitch);
        AudioDevice device = loopback();
        ASSERT_TRUE(device.isLoopback());
        ASSERT_FALSE(device.hasOutput());
        // Nothing has been played yet, so the output must be exactly zero and not merely quiet.
        EXPECT_EQ(rms(device.render(1024)).both(), 0.0);

        AudioVoiceSettings settings;
        settings.pitch = pitch;
        settings.loop = true;
        const AudioVoice voice = device.play(m_tone, settings);
        ASSERT_TRUE(voice.isValid());
        EXPECT_TRUE(device.isPlaying(voice));
        // Skips the start of the sound, where the gain may still be ramping.
        device.render(1024);
        // Exactly one second, so the number of upward crossings is the frequency in Hz. At pitch 2
        // about 800 are expected, give or take 16; at 0.5 about 200, give or take 4.
        const std::vector<float> second = device.render(kRate);
        EXPECT_NEAR(upwardCrossings(second), 400 * pitch, 400 * pitch * 0.02);
        const Levels l = rms(second);
        EXPECT_GT(l.both(), 0.1);
        EXPECT_NEAR(l.left, l.right, l.both() * 0.01) << "a 2D voice is centred";
    }
}

// A pool of one voice forces the second sound into the slot of the first, which makes the stale
// handle collide on purpose.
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
    // Same slot but unequal handles: the slot number alone does not identify a sound.
    ASSERT_EQ(second.slot, first.slot);
    ASSERT_NE(second, first);
    // If either call reached the new sound, it would be muted or stopped and the checks below
    // would fail.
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
    // The level at full volume is the reference. Later checks compare ratios, so they do not
    // depend on the mixer's absolute gain.
    const double full = settle(device).both();
    ASSERT_GT(full, 0.1);

    struct Case {
        float master;
        float voice;
        double expected;
    };
    // The two volumes multiply, so 0.5 and 0.5 give 0.25. The last case follows a silent one and
    // shows that the voice comes back after a master volume of zero.
    for (const Case c : {Case{0.5f, 1, 0.5}, Case{1, 0.5f, 0.5}, Case{0.5f, 0.5f, 0.25}, Case{0.25f, 1, 0.25},
                         Case{0, 1, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << ", voice " << c.voice);
        AudioDevice::setMasterVolume(c.master);
        device.setVolume(voice, c.voice);
        EXPECT_NEAR(settle(device).both() / full, c.expected, 0.01);
    }

    // The master volume is clamped to 0..1: 7 is stored as 1 and -1 as 0.
    AudioDevice::setMasterVolume(7);
    EXPECT_EQ(AudioDevice::masterVolume(), 1.0f);
    AudioDevice::setMasterVolume(-1);
    EXPECT_EQ(AudioDevice::masterVolume(), 0.0f);
}

// The first device is destroyed at the end of the inner block. The volume is changed after
// measuring, so full is the level at volume 1, and the second device must start at half without
// being told.
TEST_F(AudioDeviceTest, TheMasterVolumeOutlivesTheDevice) {
    AudioVoiceSettings looping;
    looping.loop = true;
    double full = 0;
    {
        AudioDevice device = loopback();
        device.play(m_tone, looping);
        full = settle(device).both();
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
    // Unrotated, the listener faces +Z with +X on its right. A yaw of 90 turns it to +X, which
    // puts +Z on its left, and a roll of 180 swaps the ears while it still faces +Z. The moved
    // case shows that direction is relative: x=7 is to the left of x=10.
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
    // Uses a new device for each level, so no voice or gain from the previous measurement is left
    // in the mix. The positions lie straight ahead, so panning does not change with distance.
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
    // Moving from 1 to 0.5 must not double the level, so the gain stops growing inside
    // minDistance.
    EXPECT_NEAR(level(true, {0, 0, 0.5f}) / level(true, {0, 0, 1}), 1.0, 0.05)
        << "full volume inside minDistance";
    EXPECT_NEAR(level(false, {0, 0, 40}) / level(false, {0, 0, 0}), 1.0, 0.01);
}

// The clip lasts 0.1 s. Rendering 0.05 s leaves it halfway, and another 0.1 s takes it past its
// end. The voice count and the clip reference are checked after update, which gets a step of 0
// because render alone moves the sound here.
TEST_F(AudioDeviceTest, AOneShotGivesItsVoiceBackWhenTheClipEnds) {
    AudioDevice device = loopback();
    auto blip = sine("blip", 800, 0.1f);
    const AudioVoice voice = device.playOneShotAt(blip, {1, 0, 2}, 0.8f);
    ASSERT_TRUE(voice.isValid());
    device.render(kRate / 20);
    device.update(0);
    EXPECT_TRUE(device.isPlaying(voice));
    EXPECT_EQ(device.activeVoiceCount(), 1);
    // More than one owner means the device shares the clip, so the caller could drop its own
    // pointer during playback.
    EXPECT_GT(blip.use_count(), 1) << "the voice holds its clip while it plays";

    device.render(kRate / 10);
    EXPECT_FALSE(device.isPlaying(voice));
    device.update(0);
    EXPECT_EQ(device.activeVoiceCount(), 0);
    EXPECT_EQ(blip.use_count(), 1) << "the voice let go of its clip";
    EXPECT_EQ(rms(device.render(1024)).both(), 0.0);
}

// With two voices, newest takes the place of once, and secondLoop then takes the place of newest.
// After that both voices loop, so a further play has nothing to replace and returns an invalid
// handle, leaving the loops running.
TEST_F(AudioDeviceTest, AFullPoolTakesOverTheOldestVoiceThatDoesNotLoop) {
    AudioDevice device = loopback(2);
    AudioVoiceSettings looping;
    looping.loop = true;
    const AudioVoice once = device.play(m_tone);
    const AudioVoice loop = device.play(m_tone, looping);
    const AudioVoice newest = device.play(m_tone);
    EXPECT_FALSE(device.isPlaying(once));
    EXPECT_TRUE(device.isPlaying(loop));
    EXPECT_TRUE(device.isPlaying(newest));

    const AudioVoice secondLoop = device.play(m_tone, looping);
    EXPECT_FALSE(device.isPlaying(newest));
    EXPECT_TRUE(device.isPlaying(secondLoop));
    EXPECT_FALSE(device.play(m_tone).isValid()) << "every voice loops";
    EXPECT_TRUE(device.isPlaying(loop));
    EXPECT_TRUE(device.isPlaying(secondLoop));
}

// The record is about starts, not voices: with one voice the later sounds replace earlier ones and
// are still listed. The empty clip gets no voice but is listed too. Draining clears the list, so a
// second call returns nothing.
TEST_F(AudioDeviceTest, EveryStartIsRecordedInOrder) {
    AudioDevice device = loopback(1);
    auto click = sine("click", 1000, 0.05f);
    auto empty = AudioClip::fromSamples("empty", 1, kRate, {});
    device.play(m_tone);
    device.playOneShotAt(click, {0, 0, 1});
    device.play(m_tone);
    EXPECT_FALSE(device.play(empty).isValid());
    EXPECT_THAT(AudioDevice::drainStartedClips(), testing::ElementsAre("tone", "click", "tone", "empty"));
    EXPECT_TRUE(AudioDevice::drainStartedClips().empty());
}

TEST_F(AudioDeviceTest, WithoutASoundCardTheDefaultDeviceMixesSilentlyInStepWithUpdate) {
    // Emptied before the devices are built, so a line logged by their constructors would be caught
    // below.
    Log::drain();
    AudioDevice device;
    AudioDevice second;
    EXPECT_FALSE(device.hasOutput());
    EXPECT_FALSE(device.isLoopback());
    EXPECT_TRUE(Log::drain().empty()) << "a machine without sound logs the same as one with sound";

    auto blip = sine("blip", 800, 0.1f);
    const AudioVoice voice = device.playOneShotAt(blip, {0, 0, 1});
    ASSERT_TRUE(voice.isValid());
    // On this device update mixes the given time. 0.05 s is half of the 0.1 s clip; the two steps
    // of 0.03 s bring the total to 0.11 s and end it.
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
