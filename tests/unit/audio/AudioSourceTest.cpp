/*
 * Tests sound as a game uses it: components on objects in a scene, clips from the asset store and
 * scene files, all heard through a loopback device. Two clocks run here. runFrames advances the
 * scene, which moves poses and field values to the device and decides when a source has finished,
 * while render advances the mix. A test therefore changes something, runs a frame and then calls
 * settle to measure it. Clips are written as real files into a temporary folder that serves as the
 * asset root.
 */
#include "SceneFixture.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "tests/unit/audio/AudioLevels.h"
#include "tests/unit/audio/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

using test::kRate;
using test::Levels;
using test::rms;
using testing::ElementsAre;

// As in the device tests: nothing here may reach a sound card.
const bool kNoSoundCard = [] { return setenv("ALSOFT_DRIVERS", "gw-no-backend", 1) == 0; }();

// 50 frames a second, so the 0.1 s blip lasts five frames and the 0.5 s tone twenty-five.
constexpr float kDt = 0.02f;

// A scene with sources and a listener on a loopback device, assets in a fresh folder.
class AudioSourceTest : public testing_support::SceneFixture {
protected:
    // The order matters. The base SetUp points the asset root at the shared test data and creates
    // the scene, so the root is changed to the temporary folder after it. The types are registered
    // before a test loads a scene file that names them.
    void SetUp() override {
        ASSERT_TRUE(kNoSoundCard);
        SceneFixture::SetUp();
        registerAudioTypes();
        std::filesystem::create_directories(m_dir.path() / "sounds");
        std::filesystem::create_directories(m_dir.path() / "scenes");
        m_dir.write("sounds/tone.wav", test::sineWav(440, 0.5f));
        m_dir.write("sounds/blip.wav", test::sineWav(880, 0.1f));
        AssetStore::setMainRoot(m_dir.path());
        // Owned by Audio; the pointer is valid only until closeDevice. 16 voices are more than
        // these tests use at once, so no sound is replaced for lack of room.
        m_device = &Audio::openDevice({AudioOutput::Loopback, kRate, 16});
        AudioListener::setVolume(1);
        AudioDevice::drainStartedClips();
    }
    void TearDown() override {
        // The scene goes first, so its sources end while the device they play on is still open.
        // The volume is static and would otherwise carry over.
        SceneFixture::TearDown();
        Audio::closeDevice();
        AudioListener::setVolume(1);
    }

    std::shared_ptr<AudioClip> clip(const std::string& path) {
        std::string error;
        // The store keeps its own reference to a loaded clip, which the use count check further
        // down relies on. A failed load is reported here but does not stop the test.
        auto c = AssetStore::main().load<AudioClip>(path, &error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    void writeScene(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a scene is loaded from it.
        std::ofstream(m_dir.path() / "scenes" / (name + ".json")) << text;
    }

    /// An object with a source whose fields are set before it wakes, as a scene file would.
    AudioSource& source(const std::string& name, const std::string& clipPath, Vector3 position = {0, 0, 0},
                        float blend = 0.0f, bool loop = true) {
        GameObject& o = scene().createObject(name);
        // Without this the component would wake inside addComponent and play before its clip was
        // set. Activating the object at the end wakes it with its fields in place, so a source
        // from this helper is already playing when it is returned, and its clip is in the list of
        // started clips.
        o.setActive(false);
        o.transform().setPosition(position);
        auto* s = o.addComponent<AudioSource>();
        s->clip = clip(clipPath);
        s->spatialBlend = blend;
        s->loop = loop;
        o.setActive(true);
        return *s;
    }
    AudioListener& listener(Vector3 position = {0, 0, 0}, Quaternion rotation = math::identity()) {
        GameObject& o = scene().createObject("Listener");
        o.transform().setWorldPose(position, rotation);
        return *o.addComponent<AudioListener>();
    }

    // Lets gain ramps settle, then measures a quarter second of the mix.
    Levels settle() {
        // Advances only the mix; no scene frame passes. Changes to poses or fields need a
        // runFrames call first to be heard.
        m_device->render(2048);
        return rms(m_device->render(kRate / 4));
    }

    test::TempDir m_dir;
    AudioDevice* m_device = nullptr;
};

TEST_F(AudioSourceTest, ASceneFileSourceWithPlayOnAwakeStartsWhenTheSceneLoads) {
    // Music leaves playOnAwake out and must start by default, while Switch turns it off. The
    // fields Switch leaves out, loop and volume, are checked for their defaults below.
    writeScene("Sounds", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/tone.wav", "loop": true,
                                          "volume": 0.5, "spatialBlend": 0}]},
        {"name": "Switch", "position": [2, 0, 0],
         "components": [{"type": "AudioSource", "clip": "sounds/blip.wav", "playOnAwake": false,
                         "spatialBlend": 1, "minDistance": 2, "maxDistance": 40, "pitch": 1.5}]},
        {"name": "Main Camera", "components": [{"type": "AudioListener"}]}]})");
    std::string error;
    ASSERT_TRUE(SceneManager::instance().loadScene("Sounds", &error)) << error;

    auto* music = find("Music")->getComponent<AudioSource>();
    auto* quiet = find("Switch")->getComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    // Lists the starts, so it proves that the second source stayed silent during loading and did
    // not just stop early.
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("tone"));
    EXPECT_EQ(m_device->activeVoiceCount(), 1);
    EXPECT_GT(settle().both(), 0.05);

    // The dump shows the asset path of the clip, as the scene file wrote it, whereas the clip's
    // own name is just "blip".
    const nlohmann::json fields = dumpComponent(*quiet);
    EXPECT_EQ(fields["clip"], "sounds/blip.wav");
    EXPECT_EQ(fields["playOnAwake"], false);
    EXPECT_EQ(fields["loop"], false);
    EXPECT_EQ(fields["spatialBlend"], 1.0);
    EXPECT_EQ(fields["minDistance"], 2.0);
    EXPECT_EQ(fields["maxDistance"], 40.0);
    EXPECT_EQ(fields["pitch"], 1.5);
    EXPECT_EQ(fields["volume"], 1.0);
    EXPECT_EQ(dumpComponent(*music)["volume"], 0.5);
    EXPECT_EQ(quiet->clip->name(), "blip");

    // A frame passes without starting the quiet source; only the explicit play call does, and the
    // list drained above then holds a single entry.
    runFrames(1, kDt);
    quiet->play();
    EXPECT_TRUE(quiet->isPlaying());
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("blip"));
}

TEST_F(AudioSourceTest, ASoundEndsAfterItsLengthInFrameTime) {
    struct Case {
        const char* label;
        bool loop;
        float pitch;
        int framesStillPlaying; // 0.1 s clip, 0.02 s frames
        int framesEnded;
    };
    // The length in frames is 0.1 / pitch / 0.02: 5 at normal speed, 2.5 at double and 10 at half.
    // The checks stand on either side of that number, because a sum of float steps may land just
    // before or after the exact end. -1 marks the loop, which must still play after 2 s.
    const Case cases[] = {
        {"once", false, 1.0f, 4, 6},
        {"twice as fast", false, 2.0f, 2, 3},
        {"half speed", false, 0.5f, 9, 11},
        {"looping", true, 1.0f, 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AudioSource& s = source(c.label, "sounds/blip.wav", {0, 0, 0}, 0.0f, c.loop);
        // The source woke at pitch 1, so it has to be started again for the case to be timed from
        // its beginning.
        s.pitch = c.pitch;
        s.play(); // already playing from its awake; play() starts it over
        runFrames(c.framesStillPlaying, kDt);
        EXPECT_TRUE(s.isPlaying());
        if (c.framesEnded > 0) {
            // Only the remaining frames are run: for "once", two more after the first four.
            runFrames(c.framesEnded - c.framesStillPlaying, kDt);
            EXPECT_FALSE(s.isPlaying());
        }
        s.stop();
        EXPECT_FALSE(s.isPlaying());
    }
}

TEST_F(AudioSourceTest, StopDisableAndReenableAndALoopSwitchedOffWhilePlaying) {
    AudioSource& s = source("Loop", "sounds/blip.wav");
    // 0.4 s is four passes of the blip, so it is the loop that keeps it playing.
    runFrames(20, kDt);
    ASSERT_TRUE(s.isPlaying());
    s.loop = false; // the pass under way finishes, then it ends
    // 0.12 s is longer than one pass, so the sound is over wherever in the pass the loop was
    // switched off.
    runFrames(6, kDt);
    EXPECT_FALSE(s.isPlaying());

    s.loop = true;
    s.play();
    EXPECT_GT(settle().both(), 0.05);
    // Disabling must silence the output at once, with no frame in between. The voice count is
    // checked after a frame has run.
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(settle().both(), 0.0);
    runFrames(1, kDt);
    EXPECT_EQ(m_device->activeVoiceCount(), 0);

    s.setEnabled(true); // playOnAwake plays on every enable
    EXPECT_TRUE(s.isPlaying());
    s.gameObject().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    // Emptied so that the one line counted below can only come from the refused play call.
    Log::drain();
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "an inactive source does not play";
    EXPECT_EQ(Log::drain().size(), 1u);
    // Three starts: waking, the explicit play and the re-enable. The refused play on the inactive
    // object is not recorded.
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("blip", "blip", "blip"));
}

TEST_F(AudioSourceTest, AOneShotOnASourcePlaysOnTopAndLeavesTheClipAlone) {
    AudioSource& s = source("Player", "sounds/tone.wav");
    const auto step = clip("sounds/blip.wav");
    // One-shots get voices of their own, so with the looping tone three are active, and the clip
    // field still names the tone.
    s.playOneShot(step, 0.5f);
    s.playOneShot(step);
    EXPECT_EQ(s.clip->name(), "tone");
    EXPECT_EQ(m_device->activeVoiceCount(), 3);
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("tone", "blip", "blip"));

    s.loop = false;
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(m_device->activeVoiceCount(), 0) << "stop ends the one-shots too";

    // Nothing else sounds on the source now, so isPlaying reports the one-shot alone. Six frames
    // are 0.12 s, just past its 0.1 s.
    s.playOneShot(step);
    EXPECT_TRUE(s.isPlaying()) << "a one-shot counts as playing";
    runFrames(6, kDt);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, AClipPlayedAtAPointRemovesItselfWhenDone) {
    listener();
    const auto blip = clip("sounds/blip.wav");
    AudioSource::playClipAtPoint(blip, {1, 2, 3}, 0.7f);
    AudioSource::playClipAtPoint(blip, {-1, 0, 0});
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("blip", "blip"));
    EXPECT_EQ(m_device->activeVoiceCount(), 2) << "several sound at once";

    // Each call creates its own object with a source, listed here in the order of the calls. The
    // omitted volume argument of the second call is not checked.
    const auto holders = scene().findObjectsOfType<AudioSource>();
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0]->name(), "One shot audio");
    EXPECT_EQ(holders[0]->transform().position(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(holders[0]->volume, 0.7f);
    EXPECT_FLOAT_EQ(holders[0]->spatialBlend, 1.0f);
    EXPECT_TRUE(holders[0]->isPlaying());

    // 0.06 s is short of the clip's length, so both holders must still exist.
    runFrames(3, kDt);
    EXPECT_EQ(scene().findObjectsOfType<AudioSource>().size(), 2u);
    m_device->render(kRate / 5); // the loopback device mixes only when asked
    // The scene has now run 0.14 s and the mix 0.2 s, so the clip is over by both clocks. The
    // holders are looked up again, because the pointers found earlier refer to removed objects.
    runFrames(4, kDt);
    EXPECT_TRUE(scene().findObjectsOfType<AudioSource>().empty());
    EXPECT_EQ(find("One shot audio"), nullptr);
    EXPECT_EQ(m_device->activeVoiceCount(), 0);
    EXPECT_EQ(blip.use_count(), 2) << "only this test and the asset store hold the clip";
}

TEST_F(AudioSourceTest, TheListenerFollowsItsObject) {
    // The references stay usable through the test, since the object is moved and disabled but not
    // destroyed.
    AudioListener& ear = listener();
    Transform& head = ear.transform();
    source("Right of the start", "sounds/tone.wav", {3, 0, 0}, 1.0f);

    struct Case {
        const char* label;
        Vector3 position;
        Quaternion rotation;
        bool leftLouder;
    };
    // The source stays at x=3 and only the head moves. From x=6 it lies to the left; after a half
    // turn its right side becomes the left. In the last case the head stands 3 behind it in z and
    // faces +X, so the source is towards +Z, on the left.
    const Case cases[] = {
        {"at the start", {0, 0, 0}, math::identity(), false},
        {"walked past it", {6, 0, 0}, math::identity(), true},
        {"turned round", {0, 0, 0}, math::euler({0, 180, 0}), true},
        {"looking along +X with it on the left", {3, 0, -3}, math::euler({0, 90, 0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        head.setWorldPose(c.position, c.rotation);
        // The listener's pose reaches the device during a frame; without this settle would measure
        // the previous case.
        runFrames(1, kDt);
        const Levels l = settle();
        if (c.leftLouder)
            EXPECT_GT(l.left, 1.5 * l.right) << l.left << " vs " << l.right;
        else
            EXPECT_GT(l.right, 1.5 * l.left) << l.left << " vs " << l.right;
    }

    // With that listener off, the next enabled one is where the app hears from.
    head.setWorldPose({0, 0, 0}, math::identity());
    // Placed on the other side of the source, so the louder ear tells which listener is in use:
    // right for the first, left for this one.
    AudioListener& other = listener({6, 0, 0});
    runFrames(1, kDt);
    const Levels first = settle();
    EXPECT_GT(first.right, 1.5 * first.left);
    // The first listener stays in charge while it is enabled, although a second one exists;
    // disabling it hands over on the next frame.
    ear.setEnabled(false);
    runFrames(1, kDt);
    EXPECT_EQ(scene().system<AudioSystem>().activeListener(), &other);
    const Levels l = settle();
    EXPECT_GT(l.left, 1.5 * l.right);
}

TEST_F(AudioSourceTest, ASourceFollowsItsObjectAndItsFields) {
    listener();
    AudioSource& s = source("Moving", "sounds/tone.wav", {3, 0, 0}, 1.0f);
    runFrames(1, kDt);
    const Levels start = settle();
    EXPECT_GT(start.right, 1.5 * start.left);

    // Mirrored to the other side at the same distance of 3, so the louder ear changes while the
    // total level stays within 5 percent.
    s.transform().setPosition({-3, 0, 0});
    runFrames(1, kDt);
    const Levels moved = settle();
    EXPECT_GT(moved.left, 1.5 * moved.right);
    EXPECT_NEAR(moved.both(), start.both(), start.both() * 0.05);

    s.volume = 0.5f;
    runFrames(1, kDt);
    EXPECT_NEAR(settle().both() / start.both(), 0.5, 0.02);

    // From 3 to 12 is four times the distance, and gain falls as 1 / distance. The volume goes
    // back to 1 in the same frame, so distance is the only difference from start.
    s.transform().setPosition({-12, 0, 0});
    s.volume = 1.0f;
    runFrames(1, kDt);
    EXPECT_NEAR(settle().both() / start.both(), 0.25, 0.02) << "four times as far, a quarter as loud";
}

TEST_F(AudioSourceTest, SpatialBlendRunsFrom2DTo3D) {
    listener();
    // The source is destroyed before returning, so only one sounds in a measurement. The levels
    // are copied out first, as s refers to nothing afterwards.
    auto level = [&](float blend, Vector3 position) {
        AudioSource& s = source("Blend", "sounds/tone.wav", position, blend);
        runFrames(1, kDt);
        const Levels l = settle();
        destroyImmediate(s.gameObject());
        return l;
    };
    const Levels flat = level(0.0f, {8, 0, 0});
    EXPECT_NEAR(flat.left, flat.right, flat.both() * 0.01) << "2D is centred wherever the source is";
    EXPECT_NEAR(level(0.0f, {0, 0, 40}).both(), flat.both(), flat.both() * 0.01);

    // At a distance of 8 the 3D sound is weakened and the 2D one is not, so the level must fall as
    // the blend rises: flat, then half, then full. A half blend must also already lean to the
    // right.
    const Levels full = level(1.0f, {8, 0, 0});
    const Levels half = level(0.5f, {8, 0, 0});
    EXPECT_GT(full.right, 2 * full.left);
    EXPECT_GT(half.right, half.left);
    EXPECT_LT(full.both(), half.both());
    EXPECT_LT(half.both(), flat.both());
}

TEST_F(AudioSourceTest, TheMasterVolumeSurvivesASceneChange) {
    writeScene("Next", R"({"objects": [
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "sounds/tone.wav", "loop": true}]}]})");
    source("Music", "sounds/tone.wav");
    // Measured at volume 1, before the change, as the reference for the ratio after the second
    // scene loads.
    const double full = settle().both();
    ASSERT_GT(full, 0.05);

    AudioListener::setVolume(0.25f);
    // Creating a scene replaces the old one, whose looping tone would otherwise never end by
    // itself.
    SceneManager::instance().createScene("Empty");
    EXPECT_EQ(m_device->activeVoiceCount(), 0) << "the old scene's sounds ended with it";
    EXPECT_EQ(AudioListener::volume(), 0.25f);

    std::string error;
    ASSERT_TRUE(SceneManager::instance().loadScene("Next", &error)) << error;
    runFrames(3, kDt);
    EXPECT_EQ(AudioListener::volume(), 0.25f);
    // The new scene's source plays the same tone, so a quarter of the old level shows that the
    // volume was not only remembered but also applied.
    EXPECT_NEAR(settle().both() / full, 0.25, 0.01);

    // Values above 1 are clamped, as on the device.
    AudioListener::setVolume(3);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioSourceTest, TheDumpListsTheClipsStartedSinceTheLastDump) {
    source("Music", "sounds/tone.wav");
    AudioSource::playClipAtPoint(clip("sounds/blip.wav"), {0, 0, 0});
    AudioListener::setVolume(0.5f);
    // Taking a dump drains the list of started clips, so dumpSections changes state: calling it
    // twice does not give the same result.
    nlohmann::json audio = dumpSections()["audio"];
    EXPECT_EQ(audio["startedClips"], nlohmann::json::array({"tone", "blip"}));
    EXPECT_EQ(audio["masterVolume"], 0.5);

    // Nothing started in between, so the section must hold an empty array and not leave the key
    // out.
    audio = dumpSections()["audio"];
    EXPECT_EQ(audio["startedClips"], nlohmann::json::array());
    find("Music")->getComponent<AudioSource>()->play();
    EXPECT_EQ(dumpSections()["audio"]["startedClips"], nlohmann::json::array({"tone"}));
}

TEST_F(AudioSourceTest, BadClipPathsNameTheAssetAndNotTheFolder) {
    // Plain text under a WAV name: the file exists and fails in decoding. With the missing file
    // and the path that leaves the asset root, this gives three ways to fail, and the errors must
    // share one form: the asset path as asked for, and no trace of the folder on disk.
    m_dir.write("sounds/noise.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    for (const char* path : {"sounds/missing.wav", "sounds/noise.wav", "../outside.wav"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_EQ(AssetStore::main().load<AudioClip>(path, &error), nullptr);
        EXPECT_THAT(error, testing::StartsWith(std::string("asset '") + path + "': "));
        EXPECT_THAT(error, testing::Not(testing::HasSubstr(m_dir.path().string())));
    }
}

TEST_F(AudioSourceTest, WithNoDeviceOpenTheFirstSoundOpensTheDefaultOutputSilently) {
    // Closes the device opened in SetUp. m_device must not be used from here on, which is why the
    // test goes through Audio::device().
    Audio::closeDevice();
    Log::drain();
    // Waking the source plays its clip, and that first sound is what opens the default device.
    AudioSource& s = source("Music", "sounds/blip.wav", {0, 0, 0}, 0.0f, false);
    ASSERT_TRUE(Audio::isOpen());
    EXPECT_FALSE(Audio::device().isLoopback());
    EXPECT_TRUE(s.isPlaying());
    // 0.12 s of frames outlasts the 0.1 s clip. No render call is needed, because the default
    // device is mixed by the frames themselves.
    runFrames(6, kDt);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(Audio::device().activeVoiceCount(), 0) << "the silent device mixed in step with the frames";
    EXPECT_TRUE(Log::drain().empty());
}

} // namespace
} // namespace engine
