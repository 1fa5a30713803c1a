/*
 * Runs GameManager inside small menu scenes and checks its music, its one-shot effects, its access
 * by name and its effect on the master volume. Each test writes a scene as JSON, loads it through
 * SceneManager, steps frames, then reads the music source, the one-shot objects and the list of
 * started clips. That list is static state of AudioDevice, so tests drain it before the action
 * they measure. Set-up opens a loopback device and fills the asset store before a scene loads,
 * because scenes name their clips by path.
 */
#include "SceneFixture.h"
#include "ScratchDir.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/GameManager.h"
#include "game/state/VantrelGames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioListener;
using engine::AudioSource;
using engine::GameObject;
using engine::SceneManager;
using engine::Vector3;
using game::GameManager;
using testing::ElementsAre;

namespace {

// No test may reach a sound card.
const bool kNoSoundCard = [] { return setenv("ALSOFT_DRIVERS", "gw-no-backend", 1) == 0; }();

// Device and clips share this rate, so a clip's length is its sample count over it: 9600 samples
// play for 0.2 s.
constexpr int kRate = 48000;
constexpr float kDt = 0.02f;

// Makes a mono sine with a peak of 0.5. The sample count is cut to a whole number; 0.2 s gives
// 9600.
std::shared_ptr<AudioClip> tone(const std::string& name, float seconds) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    return AudioClip::fromSamples(name, 1, kRate, std::move(s));
}

// Root mean square over all samples, channels taken together. Silence gives exactly 0, which the
// muted case relies on, and an empty buffer gives 0 instead of a division by zero.
double level(const std::vector<float>& interleaved) {
    double sum = 0;
    for (float v : interleaved)
        sum += static_cast<double>(v) * v;
    return interleaved.empty() ? 0 : std::sqrt(sum / static_cast<double>(interleaved.size()));
}

// Menu-like scenes written to a scratch folder and loaded as the game loads them; clips are made in
// code and put in the asset store under the paths the scenes name.
class GameManagerTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        // A failed assertion returns from here, so no device is opened unless the environment
        // variable was set.
        ASSERT_TRUE(kNoSoundCard);
        SceneFixture::SetUp();
        // The scene text names components by type, so the types have to be known before the first
        // load.
        engine::registerAudioTypes();
        engine::registerRenderTypes();
        (void)GameManager::staticType();
        m_device = &engine::Audio::openDevice({engine::AudioOutput::Loopback, kRate, 16});
        // The volume is static and outlives a scene, so a test that mutes it would otherwise
        // silence the next one.
        AudioListener::setVolume(1);
        game::VantrelGames::resetForLaunch();
        // The store key has folder and extension, the clip's own name has neither: a scene asks
        // for "sounds/click.wav" and the list of started clips shows "click".
        for (const char* name : {"zero", "click", "menu_open", "music1", "music2", "hum"})
            engine::AssetStore::main().add(std::string("sounds/") + name + ".wav", tone(name, 0.2f));
        m_dir = testing_support::scratchPath("gm");
        std::filesystem::create_directories(m_dir);
        AudioDevice::drainStartedClips();
    }
    void TearDown() override {
        // The base fixture finishes first, while the device its sources play on is still open.
        SceneFixture::TearDown();
        engine::Audio::closeDevice();
        AudioListener::setVolume(1);
        game::VantrelGames::resetForLaunch();
        std::filesystem::remove_all(m_dir);
    }

    /// Loads a scene of a camera, a GameManager with the given music list and its music source.
    std::string menuScene(const std::string& music, const std::string& extraObjects = "") {
        // The music argument is pasted in as JSON array text. Extra objects follow the last object
        // directly, so their text has to begin with a comma.
        const std::string text = R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [1, 2, 3],
             "components": [{"type": "Camera"}, {"type": "AudioListener"}]},
            {"name": "GameManager",
             "components": [{"type": "GameManager",
                             "audiossfx": ["sounds/zero.wav", "sounds/click.wav", "sounds/menu_open.wav"],
                             "audiosmusic": )" +
                                 music + R"(},
                            {"type": "AudioSource", "loop": true, "playOnAwake": false}]})" +
                                 extraObjects + "]}";
        const std::string path = (m_dir / "Menu.json").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anyone loads it.
        std::ofstream(path) << text;
        return path;
    }
    void load(const std::string& path) {
        std::string error;
        ASSERT_TRUE(SceneManager::instance().loadScene(path, &error)) << error;
    }
    // Looked up anew on each call, since every load replaces the objects. A scene with a
    // GameManager must be loaded, as the result of find is not checked.
    GameManager& manager() { return *engine::find("GameManager")->getComponent<GameManager>(); }
    AudioSource& music() { return *engine::find("GameManager")->getComponent<AudioSource>(); }
    std::vector<AudioSource*> oneShots() {
        std::vector<AudioSource*> out;
        for (AudioSource* s : scene().findObjectsOfType<AudioSource>())
            if (s->name() == "One shot audio") out.push_back(s);
        return out;
    }

    // Borrowed from engine::Audio, which closes the device in the tear-down; not to be used after
    // that.
    AudioDevice* m_device = nullptr;
    std::filesystem::path m_dir;
};

TEST_F(GameManagerTest, WithOneTrackEveryStartOfTheScenePlaysIt) {
    const std::string path = menuScene(R"(["sounds/music1.wav"])");
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        load(path);
        EXPECT_FALSE(music().isPlaying()) << "nothing before the first frame";
        runFrames(1, kDt);
        ASSERT_TRUE(music().clip);
        EXPECT_EQ(music().clip->name(), "music1");
        EXPECT_TRUE(music().isPlaying());
        EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("music1"));
        // Thirty frames are 0.6 s, three lengths of the clip, so a source that did not loop would
        // have ended.
        runFrames(30, kDt);
        EXPECT_TRUE(music().isPlaying()) << "the scene's source loops it";
        EXPECT_THAT(AudioDevice::drainStartedClips(), testing::IsEmpty()) << "it does nothing every frame";
    }
}

TEST_F(GameManagerTest, EachTrackIsEquallyLikely) {
    const std::string path = menuScene(R"(["sounds/music1.wav", "sounds/music2.wav"])");
    std::map<std::string, int> picks;
    constexpr int kStarts = 400;
    for (int seed = 1; seed <= kStarts; ++seed) {
        // Seeding before the load ties the pick to the seed. The seeds are fixed, so the counts
        // come out the same on every run.
        engine::Random::setSeed(static_cast<std::uint64_t>(seed));
        load(path);
        runFrames(1, kDt);
        ++picks[music().clip->name()];
    }
    ASSERT_EQ(picks.size(), 2u);
    // 400 fair draws land within 65 of 200 with odds far better than a million to one.
    EXPECT_NEAR(picks["music1"], kStarts / 2, 65);
    EXPECT_NEAR(picks["music2"], kStarts / 2, 65);
}

TEST_F(GameManagerTest, TheMusicSourceIsTheFirstOnTheObjectOrItsActiveDescendants) {
    load(menuScene(R"(["sounds/music1.wav"])"));
    GameObject& holder = scene().createObject("Holder");
    // Kept inactive while it is built, so that nothing below it wakes before clips and parents are
    // set.
    holder.setActive(false);
    auto* manager = holder.addComponent<GameManager>();
    manager->audiosmusic = {engine::AssetStore::main().load<AudioClip>("sounds/music1.wav")};

    GameObject& off = scene().createObject("Off");
    off.transform().setParent(&holder.transform());
    off.setActive(false);
    auto* offSource = off.addComponent<AudioSource>();
    GameObject& on = scene().createObject("On");
    on.transform().setParent(&holder.transform());
    // Off until clip and loop are set. Switching it on again while the holder is still inactive
    // does not start it yet; activating the holder does.
    on.setActive(false);
    auto* onSource = on.addComponent<AudioSource>();
    onSource->clip = engine::AssetStore::main().load<AudioClip>("sounds/hum.wav");
    onSource->loop = true;
    on.setActive(true);
    holder.setActive(true); // the child's source wakes with its clip and plays on awake
    AudioDevice::drainStartedClips();
    ASSERT_TRUE(onSource->isPlaying());

    runFrames(1, kDt); // both managers start
    EXPECT_EQ(offSource->clip, nullptr) << "the inactive child's source is passed over";
    ASSERT_TRUE(onSource->clip);
    EXPECT_EQ(onSource->clip->name(), "music1");
    EXPECT_TRUE(onSource->isPlaying());
    runFrames(1, kDt);
    // Two voices are the music of the scene's manager and that of the holder; a third would be the
    // hum.
    EXPECT_EQ(m_device->activeVoiceCount(), 2) << "the hum was stopped, not left under the music";
}

TEST_F(GameManagerTest, SoundEffectsPlayOnceAtTheMainCameraAndRemoveThemselves) {
    load(menuScene(R"(["sounds/music1.wav"])"));
    runFrames(1, kDt);
    AudioDevice::drainStartedClips();

    manager().PlaySfx(1);
    // The camera moves between the two calls, so each effect must keep the position the camera had
    // when it was played.
    engine::find("Main Camera")->transform().setPosition({-4, 0, 7});
    manager().PlaySfx(2);
    EXPECT_THAT(AudioDevice::drainStartedClips(), ElementsAre("click", "menu_open"));
    auto shots = oneShots();
    ASSERT_EQ(shots.size(), 2u) << "several effects sound at once";
    EXPECT_EQ(shots[0]->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(shots[1]->transform().position(), Vector3(-4, 0, 7));
    for (AudioSource* s : shots) {
        EXPECT_FLOAT_EQ(s->volume, 1.0f);
        EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
        EXPECT_FALSE(s->loop);
    }

    // Five frames are 0.1 s, half a clip; with the seven below it is 0.24 s, when both have ended.
    runFrames(5, kDt);
    EXPECT_EQ(oneShots().size(), 2u);
    runFrames(7, kDt); // past the 0.2 s clips
    EXPECT_TRUE(oneShots().empty());

    // Numbers the table does not have play nothing.
    for (int num : {-1, 3, 100})
        manager().PlaySfx(num);
    // The table holds numbers 0 to 2, so -1 and 3 are the nearest values outside it.
    EXPECT_THAT(AudioDevice::drainStartedClips(), testing::IsEmpty());
    EXPECT_TRUE(oneShots().empty());
}

TEST_F(GameManagerTest, OperationsAndTablesAreReachableByName) {
    load(menuScene(R"(["sounds/music1.wav", "sounds/music2.wav"])"));
    runFrames(1, kDt);
    const nlohmann::json fields = engine::dumpComponent(manager());
    EXPECT_EQ(fields["audiossfx"],
              nlohmann::json::array({"sounds/zero.wav", "sounds/click.wav", "sounds/menu_open.wav"}));
    EXPECT_EQ(fields["audiosmusic"], nlohmann::json::array({"sounds/music1.wav", "sounds/music2.wav"}));

    AudioDevice::drainStartedClips();
    const engine::TypeInfo& type = manager().type();
    const engine::MethodInfo* playSfx = type.findMethod("PlaySfx");
    const engine::MethodInfo* playMusic = type.findMethod("PlayMusicRandomly");
    ASSERT_TRUE(playSfx && playMusic);
    // Arguments go in as a JSON array: one element for the effect number here, an empty array for
    // the music call.
    EXPECT_FALSE(playSfx->invoke(type.self(&manager()), nlohmann::json::array({2})));
    EXPECT_FALSE(playMusic->invoke(type.self(&manager()), nlohmann::json::array()));
    const auto started = AudioDevice::drainStartedClips();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "menu_open");
    EXPECT_THAT(started[1], testing::AnyOf("music1", "music2"));
}

TEST_F(GameManagerTest, TheMenuLeavesTheMasterVolumeWhereTheLastLevelSetIt) {
    game::VantrelGames::ps.audioenabled = false;
    const std::string path = menuScene(R"(["sounds/music1.wav"])");

    // After a launch: full volume whatever the record says.
    load(path);
    runFrames(1, kDt);
    manager().PlaySfx(1);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    // This block is thrown away, so the start of playback does not enter the measurement of the
    // next 0.1 s.
    m_device->render(2048);
    EXPECT_GT(level(m_device->render(kRate / 10)), 0.05);

    // A level's sound switch turned sound off; back in the menu it stays off.
    SceneManager::instance().createScene("Level1Scene");
    AudioListener::setVolume(0.0f);
    load(path);
    runFrames(1, kDt);
    manager().PlaySfx(1);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    m_device->render(2048);
    // A volume of 0 makes every sample 0, so the level can be compared exactly although the music
    // source still plays.
    EXPECT_EQ(level(m_device->render(kRate / 10)), 0.0);
    EXPECT_EQ(engine::dumpSections()["audio"]["masterVolume"], 0.0);
}

} // namespace
