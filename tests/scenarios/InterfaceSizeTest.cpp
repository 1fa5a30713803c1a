// The interface measured as a thumb and an eye meet it on phones held sideways: every control at least
// 9 mm (48 CSS pixels) across, every text at least 12 CSS pixels, at the sizes and densities of real
// phones; held upright, the turn-your-phone screen covers the interface instead.
#include "ScenarioRun.h"

#include <unistd.h>

#include <string>

namespace {

using nlohmann::json;
using scenario::fs::path;

struct Screen {
    const char* name;
    int width, height; // device pixels
    float density;     // device pixels per CSS pixel
};
// A 844 x 390 CSS phone at 3x, a 1280 x 720 phone at 2x, a 2400 x 1080 phone at 3x, the first held upright.
constexpr Screen kLandscape[] = {
    {"844x390@3", 2532, 1170, 3}, {"1280x720@2", 1280, 720, 2}, {"2400x1080@3", 2400, 1080, 3}};
constexpr Screen kPortrait{"390x844@3", 1170, 2532, 3};

struct Scene {
    const char* name;
    const char* turnPanel; // the turn-your-phone panel's path
};
constexpr Scene kScenes[] = {{"MainMenuScene", "MenuCanvas/TurnScreen/Panel"},
                             {"Level1Scene", "GameCanvas/TurnScreen/Panel"}};

class InterfaceSizeTest : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override {
        m_dir = path(::testing::TempDir()) /
                ("gw_sizes_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
        scenario::fs::remove_all(m_dir);
        scenario::fs::create_directories(m_dir / "settings");
    }
    void TearDown() override {
        if (!HasFailure()) scenario::fs::remove_all(m_dir);
    }
    /// The last dump line of the scene after its panels have settled, with a screenshot beside it.
    json settled(const Screen& s) {
        const std::string tag = std::string(GetParam().name) + "_" + s.name;
        const json script =
            json::array({{{"frame", 0},
                          {"do", "set"},
                          {"static", "VantrelGames"},
                          {"field", "currentlevel"},
                          {"value", 1}},
                         {{"frame", 30}, {"do", "screenshot"}, {"path", (m_dir / (tag + ".png")).string()}},
                         {{"frame", 30}, {"do", "dump"}}});
        std::ofstream(m_dir / "script.json") << script.dump();
        const path dump = m_dir / (tag + ".jsonl");
        const std::string args = "--headless --size " + std::to_string(s.width) + "x" +
                                 std::to_string(s.height) + " --density " + std::to_string(s.density) +
                                 " --dt 0.02 --frames 31 --scene " + GetParam().name + " --script " +
                                 (m_dir / "script.json").string() + " --dump " + dump.string() +
                                 " --settings-dir " + (m_dir / "settings").string();
        const int status = scenario::runGame(args, m_dir / "stderr.txt");
        EXPECT_EQ(status, 0) << scenario::readText(m_dir / "stderr.txt");
        const auto lines = scenario::readDump(dump);
        return lines.empty() ? json() : lines.front();
    }
    path m_dir;
};

TEST_P(InterfaceSizeTest, EveryControlIsNineMillimetresAndEveryTextTwelveCssPixelsOnPhonesHeldSideways) {
    for (const Screen& s : kLandscape) {
        SCOPED_TRACE(s.name);
        const json line = settled(s);
        ASSERT_TRUE(line.contains("interface"));
        const json& ui = line["interface"];
        EXPECT_EQ(ui["density"].get<float>(), s.density);
        const json* turn = scenario::object(line, GetParam().turnPanel);
        ASSERT_TRUE(turn);
        EXPECT_FALSE((*turn)["active"].get<bool>());
        EXPECT_GE(ui["controls"].size(), 6u);
        for (const json& c : ui["controls"]) {
            const float w = c["rect"][2].get<float>() / s.density, h = c["rect"][3].get<float>() / s.density;
            EXPECT_GE(std::min(w, h), 47.9f) << c["path"] << " is " << w << " x " << h << " CSS px";
            // On the screen at all: a control pushed off the edge is as good as missing.
            EXPECT_GE(c["rect"][0].get<float>(), -0.5f) << c["path"];
            EXPECT_LE(c["rect"][0].get<float>() + c["rect"][2].get<float>(), s.width + 0.5f) << c["path"];
            EXPECT_GE(c["rect"][1].get<float>(), -0.5f) << c["path"];
            EXPECT_LE(c["rect"][1].get<float>() + c["rect"][3].get<float>(), s.height + 0.5f) << c["path"];
        }
        for (const json& t : ui["texts"])
            EXPECT_GE(t["px"].get<float>() / s.density, 11.95f) << t["path"] << " at " << t["px"] << " px";
    }
}

TEST_P(InterfaceSizeTest, HeldUprightThePhoneIsAskedToTurn) {
    const json line = settled(kPortrait);
    const json* turn = scenario::object(line, GetParam().turnPanel);
    ASSERT_TRUE(turn);
    EXPECT_TRUE((*turn)["active"].get<bool>());
    bool label = false;
    for (const json& t : line["interface"]["texts"])
        if (t["path"].get<std::string>().rfind(GetParam().turnPanel, 0) == 0) {
            label = true;
            EXPECT_GE(t["px"].get<float>() / kPortrait.density, 11.95f) << t["path"];
        }
    EXPECT_TRUE(label);
}

INSTANTIATE_TEST_SUITE_P(Scenes, InterfaceSizeTest, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelClock, StandsWhileTheScreenIsUprightAndRunsWhenItIsSideways) {
    struct Case {
        Screen screen;
        double seconds; // on the clock after 50 frames of 0.02 s
    };
    for (const Case& c : {Case{kPortrait, 0.0}, Case{kLandscape[0], 1.0}}) {
        SCOPED_TRACE(c.screen.name);
        const path dir = path(::testing::TempDir()) /
                         ("gw_clock_" + std::string(c.screen.name) + "_" + std::to_string(getpid()));
        scenario::fs::remove_all(dir);
        scenario::fs::create_directories(dir / "settings");
        const std::string args =
            "--headless --size " + std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) +
            " --density " + std::to_string(c.screen.density) +
            " --dt 0.02 --frames 50 --scene Level1Scene --dump " + (dir / "dump.jsonl").string() +
            " --settings-dir " + (dir / "settings").string();
        ASSERT_EQ(scenario::runGame(args, dir / "stderr.txt"), 0) << scenario::readText(dir / "stderr.txt");
        const auto lines = scenario::readDump(dir / "dump.jsonl");
        ASSERT_FALSE(lines.empty());
        const json* canvas = scenario::object(lines.back(), "GameCanvas");
        ASSERT_TRUE(canvas);
        EXPECT_NEAR((*canvas)["components"]["GameCanvas"]["time"].get<double>(), c.seconds, 0.03);
        scenario::fs::remove_all(dir);
    }
}

} // namespace
