// Saved progress through every way into the game, and a launch whose menu cannot be loaded.
#include "ScenarioRun.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class SavedProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = testing_support::scratchPath("progress");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // A failing test keeps its runs for a look.
        if (!HasFailure()) fs::remove_all(m_dir);
    }

    struct Run {
        int status = -1;
        std::string stderrText;
        std::vector<json> lines;
        json store;
    };

    /// Runs the game headless with `args` and `script`, from a store holding `storeText` (if any).
    Run play(const std::string& name, const std::string& args, const json& script,
             const std::string& storeText) {
        const fs::path dir = m_dir / name;
        fs::create_directories(dir / "settings");
        if (!storeText.empty()) std::ofstream(dir / "settings" / "settings.json") << storeText;
        std::ofstream(dir / "script.json") << script.dump();
        Run r;
        r.status = scenario::runGame(
            "--headless --size 320x180 --dt 0.02 --script " + (dir / "script.json").string() + " --dump " +
                (dir / "dump.jsonl").string() + " --settings-dir " + (dir / "settings").string() + " " + args,
            dir / "stderr.txt");
        r.stderrText = scenario::readText(dir / "stderr.txt");
        r.lines = scenario::readDump(dir / "dump.jsonl");
        const std::string store = scenario::readText(dir / "settings" / "settings.json");
        r.store = json::parse(store, nullptr, false);
        return r;
    }

    fs::path m_dir;
};

TEST_F(SavedProgressTest, EveryWayIntoTheGameKeepsTheSavedProgressAndShowsIt) {
    // Progress of a player, with a member a newer build wrote (kept as it came, spacing and all).
    const std::string record =
        R"({"firsttime":false,"level1completed":true,"level3completed":true,"selectedgun":7,"selectedcolor1":4,)"
        R"("lookspeed":0.9,"besttimes":{"1": 42.50, "3":[1e2, "x"]}})";
    const std::string storeText = json{{"playersavings", record}}.dump();
    struct Case {
        const char* scene;
        int frames;
    };
    // A level or the menu opened straight away saves as it starts, with no loading screen before it.
    const Case cases[] = {{"Level2Scene", 5}, {"Level1Scene", 5}, {"MainMenuScene", 5}, {"LoadingScene", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const json script = json::array({{{"frame", 2}, {"do", "dump"}}});
        const Run r =
            play(c.scene, "--frames " + std::to_string(c.frames) + " --scene " + c.scene, script, storeText);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_FALSE(r.lines.empty());
        const json& ps = r.lines[0]["static"]["VantrelGames"]["ps"];
        EXPECT_EQ(ps["selectedgun"], 7);
        EXPECT_EQ(ps["level3completed"], true);
        ASSERT_TRUE(r.store.is_object());
        ASSERT_TRUE(r.store.contains("playersavings"));
        const std::string saved = r.store["playersavings"].get<std::string>();
        const json savedRecord = json::parse(saved);
        EXPECT_EQ(savedRecord["level1completed"], true) << saved;
        EXPECT_EQ(savedRecord["level3completed"], true) << saved;
        EXPECT_EQ(savedRecord["selectedgun"], 7) << saved;
        EXPECT_EQ(savedRecord["selectedcolor1"], 4) << saved;
        EXPECT_NE(saved.find(R"("besttimes":{"1": 42.50, "3":[1e2, "x"]})"), std::string::npos) << saved;
    }
}

/// An assets folder like the build's, with its main menu scene replaced by `menu` (none when empty).
fs::path assetsWithMenu(const fs::path& dir, const std::string& menu) {
    const fs::path built = GW_BUILD_ASSET_DIR;
    fs::create_directories(dir / "scenes");
    for (const auto& e : fs::directory_iterator(built))
        if (e.path().filename() != "scenes") fs::create_symlink(e.path(), dir / e.path().filename());
    for (const auto& e : fs::directory_iterator(built / "scenes"))
        if (e.path().filename() != "MainMenuScene.json")
            fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
    if (!menu.empty()) std::ofstream(dir / "scenes" / "MainMenuScene.json") << menu;
    return dir;
}

TEST_F(SavedProgressTest, AMenuThatCannotBeLoadedSaysSoOnTheLoadingScreenAndLetsThePlayerQuit) {
    struct Case {
        const char* name;
        std::string menu; // the damaged menu file; empty: none at all
        json quit;        // what the player does at frames 25 and 26
    };
    const json escape = json::array({{{"frame", 25}, {"do", "key"}, {"key", "escape"}, {"state", "down"}},
                                     {{"frame", 26}, {"do", "key"}, {"key", "escape"}, {"state", "up"}}});
    const json tap =
        json::array({{{"frame", 25}, {"do", "pointer"}, {"id", 0}, {"phase", "down"}, {"x", 160}, {"y", 90}},
                     {{"frame", 26}, {"do", "pointer"}, {"id", 0}, {"phase", "up"}, {"x", 160}, {"y", 90}}});
    const json click =
        json::array({{{"frame", 25}, {"do", "pointer"}, {"id", -1}, {"phase", "down"}, {"x", 10}, {"y", 10}},
                     {{"frame", 26}, {"do", "pointer"}, {"id", -1}, {"phase", "up"}, {"x", 10}, {"y", 10}}});
    const Case cases[] = {
        {"missing", "", escape},
        {"notjson", R"({"objects": [ {"name": "Menu" ]})", tap},
        {"badfield", R"({"objects": [{"name": "Menu", "layer": 40}]})", click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path assets = assetsWithMenu(m_dir / c.name / "assets", c.menu);
        json script = json::array(
            {{{"frame", 20}, {"do", "dump"}},
             {{"frame", 20}, {"do", "screenshot"}, {"path", (m_dir / c.name / "shot.png").string()}}});
        for (const json& a : c.quit)
            script.push_back(a);
        const Run r = play(c.name, "--frames 200 --assets " + assets.string(), script, "");
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_EQ(r.lines[0]["scene"], "LoadingScene");
        const json* label = scenario::object(r.lines[0], "LoadingCanvas/LoadingText");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ((*label)["components"]["Text"]["text"],
                  "The menu could not be loaded. Tap or press Escape to quit.");
        // The engine named what is wrong with the menu in the log.
        bool named = false;
        for (const json& l : r.lines[0]["log"])
            named = named || l.get<std::string>().find("MainMenuScene") != std::string::npos;
        EXPECT_TRUE(named) << r.lines[0]["log"];
        // The run ended at the player's word, long before its 200 frames.
        EXPECT_LE(r.lines[1]["frame"].get<int>(), 27);
    }
}

} // namespace
