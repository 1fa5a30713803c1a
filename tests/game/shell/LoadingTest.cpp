// The loading screen's component in a tiny scene: the bar rule, the record reload, a target that is not
// there.
#include "SceneFixture.h"

#include "engine/platform/SettingsStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/shell/Loading.h"
#include "game/state/VantrelGames.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::SceneManager;
using engine::Vector3;
using game::VantrelGames;

/// Keeps the bar's scale as each frame leaves it: the loading screen is gone, bar and all, once the
/// frame that finishes the load has ended.
class BarWatcher : public engine::Component {
    GW_REFLECT(BarWatcher);

public:
    static std::vector<Vector3>& seen() {
        static std::vector<Vector3> scales;
        return scales;
    }

protected:
    void lateUpdate() override { seen().push_back(transform().localScale()); }
};

GW_DEFINE_TYPE(BarWatcher)
void BarWatcher::reflect(engine::TypeBuilder<BarWatcher>&) {}

class LoadingTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        m_dir = ::testing::TempDir() + "gw_loading_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(getpid());
        std::filesystem::remove_all(m_dir);
        engine::SettingsStore::configure(m_dir);
        VantrelGames::resetForLaunch();
    }
    void TearDown() override {
        SceneFixture::TearDown();
        engine::SettingsStore::configure("");
        VantrelGames::resetForLaunch();
        std::filesystem::remove_all(m_dir);
    }
    /// A loading screen with a bar of scale (0, 2, 3) whose target is `target`.
    engine::Transform& loadingScreen(const std::string& target) {
        VantrelGames::scenetoload = target;
        engine::GameObject& bar = scene().createObject("Bar");
        bar.transform().setLocalScale(Vector3(0, 2, 3));
        scene().createObject("Loader").addComponent<game::Loading>()->loadingbar = &bar;
        return bar.transform();
    }
    int logLinesWith(const std::string& part) const {
        int n = 0;
        for (const engine::LogLine& l : engine::Log::pending())
            n += l.text.find(part) != std::string::npos;
        return n;
    }
    std::string m_dir;
};

TEST_F(LoadingTest, TheBarIsProgressOverNineTenthsAndKeepsItsHeightAndDepth) {
    engine::Transform& bar = loadingScreen("Target");
    bar.gameObject().addComponent<BarWatcher>();
    BarWatcher::seen().clear();
    // The first frame reads the file; then twelve objects, four a frame: progress 0.3, 0.6, and 0.9 once
    // all are built. The full bar is shown for the frame whose end switches to the level.
    const float expected[] = {0.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (int frame = 0; frame < 10 && SceneManager::instance().activeSceneName() == "Test"; ++frame)
        runFrames(1);
    EXPECT_EQ(SceneManager::instance().activeSceneName(), "Target");
    const std::vector<Vector3> seen = BarWatcher::seen();
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].x, expected[i], 1e-6f);
        EXPECT_EQ(seen[i].y, 2.0f);
        EXPECT_EQ(seen[i].z, 3.0f);
    }
}

TEST_F(LoadingTest, StartingReplacesTheRecordInMemoryWithTheStoredOne) {
    VantrelGames::ps.selectedgun = 7;
    VantrelGames::Save();
    VantrelGames::ps.selectedgun = 2; // only in memory
    loadingScreen("Target");
    runFrames(1);
    EXPECT_EQ(VantrelGames::ps.selectedgun, 7);
    EXPECT_EQ(logLinesWith("Loading"), 1);
}

TEST_F(LoadingTest, ATargetThatIsNotThereGoesOnToTheMenu) {
    engine::Transform& bar = loadingScreen("Level5Scene");
    runFrames(8);
    EXPECT_EQ(SceneManager::instance().activeSceneName(), "MainMenuScene");
    EXPECT_EQ(VantrelGames::scenetoload, "MainMenuScene");
    EXPECT_EQ(logLinesWith("Level5Scene"), 1);
    (void)bar;
}

TEST_F(LoadingTest, AMissingMenuLeavesTheLoadingScreenUpWithOneLine) {
    engine::AssetStore::setMainRoot(m_dir); // no scenes at all
    engine::Transform& bar = loadingScreen("MainMenuScene");
    runFrames(10);
    EXPECT_EQ(SceneManager::instance().activeSceneName(), "Test");
    EXPECT_EQ(logLinesWith("MainMenuScene"), 1);
    EXPECT_EQ(bar.localScale(), Vector3(0, 2, 3));
}

} // namespace
