// The game from launch: loading screen, main menu and the moves between scenes, driven through the runner
// as acceptance scenarios drive it. Every scenario runs twice from the same store and must dump the same.
#include "ScenarioRun.h"

#include "engine/render/Image.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using scenario::component;
using scenario::object;
using scenario::fs::path;

constexpr const char* kBar = "LoadingCanvas/BarFrame/LoadingBar";
constexpr const char* kMenu = "MenuCanvas";
// The launch has switched to the menu well before this frame.
constexpr int kMenuOpen = 8;

json defaultRecord() {
    return json::parse(R"({"firsttime":true,"diamonds":0,"highestscore":0,"numoflevelcompletions":0,
        "audioenabled":true,"shadows":false,"nicegraphics":false,"level1completed":false,"level2completed":false,
        "level3completed":false,"level4completed":false,"level5completed":false,"level6completed":false,
        "level7completed":false,"level8completed":false,"level9completed":false,"level10completed":false,
        "level11completed":false,"selectedcolor1":0,"selectedcolor2":1,"selectedgun":0,"lookspeed":0.43,
        "mousesensitivity":0.12})");
}

json menuField(const json& line, const std::string& field) {
    return component(line, kMenu, "MainMenuCanvas")[field];
}
// The record as the store holds it: the dump lists every best time, the stored text only those set.
json ps(const json& line) {
    json record = line["static"]["VantrelGames"]["ps"];
    for (int level = 1; level <= 11; ++level) {
        const std::string best = "level" + std::to_string(level) + "besttime";
        if (record.contains(best) && record[best] == 0) record.erase(best);
    }
    return record;
}
std::vector<std::string> clips(const json& line) {
    return line.contains("audio") ? line["audio"]["startedClips"].get<std::vector<std::string>>()
                                  : std::vector<std::string>{};
}
int count(const std::vector<std::string>& list, const std::string& what) {
    return static_cast<int>(std::count(list.begin(), list.end(), what));
}
json call(int frame, const std::string& method, json args = json::array()) {
    return {{"frame", frame},   {"do", "call"}, {"object", kMenu}, {"component", "MainMenuCanvas"},
            {"method", method}, {"args", args}};
}
json setLevel(int frame, int level) {
    return {{"frame", frame},           {"do", "set"},   {"object", kMenu}, {"component", "MainMenuCanvas"},
            {"field", "selectedlevel"}, {"value", level}};
}
json dumpAt(int frame) {
    return {{"frame", frame}, {"do", "dump"}};
}

class MenuFlowTest : public ::testing::Test {
protected:
    struct Run {
        int status = -1;
        std::vector<json> lines;
        json settings; // the store after the run
        std::string stderrText;
    };

    void SetUp() override {
        // The process id keeps runs of the same test from other checkouts on this machine apart.
        m_dir = path(::testing::TempDir()) /
                ("gw_menu_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(getpid()));
        scenario::fs::remove_all(m_dir);
        scenario::fs::create_directories(m_dir);
    }

    void TearDown() override {
        // A failing test keeps its runs (dumps, screenshots, stderr) for a look.
        if (!HasFailure()) scenario::fs::remove_all(m_dir);
    }

    /// Runs the game from launch (or `extra` flags) for `frames` frames with `script`, twice from the same
    /// store; both runs must exit alike and dump the same. Returns the first.
    Run play(const std::string& script, int frames, const std::string& extra = "") {
        Run runs[2];
        for (int i = 0; i < 2; ++i) {
            const path dir = m_dir / ("run" + std::to_string(i));
            scenario::fs::remove_all(dir);
            scenario::fs::create_directories(dir / "settings");
            if (!record.is_null())
                std::ofstream(dir / "settings" / "settings.json")
                    << json{{"playersavings", record.dump()}}.dump();
            std::ofstream(dir / "script.json") << script;
            const std::string args = "--headless --size 640x360 --dt 0.02 --seed 7 --frames " +
                                     std::to_string(frames) + " --script " + (dir / "script.json").string() +
                                     " --dump " + (dir / "dump.jsonl").string() + " --settings-dir " +
                                     (dir / "settings").string() + " " + extra;
            runs[i].status = scenario::runGame(args, dir / "stderr.txt");
            runs[i].stderrText = scenario::readText(dir / "stderr.txt");
            runs[i].lines = scenario::readDump(dir / "dump.jsonl");
            const std::string store = scenario::readText(dir / "settings" / "settings.json");
            runs[i].settings = store.empty() ? json() : json::parse(store);
        }
        EXPECT_EQ(runs[0].status, runs[1].status);
        EXPECT_EQ(runs[0].lines.size(), runs[1].lines.size());
        for (size_t l = 0; l < std::min(runs[0].lines.size(), runs[1].lines.size()); ++l)
            if (runs[0].lines[l] != runs[1].lines[l]) {
                ADD_FAILURE() << "the two runs dump differently at line " << l;
                break;
            }
        return runs[0];
    }
    Run play(const json& actions, int frames, const std::string& extra = "") {
        return play(actions.dump(), frames, extra);
    }

    /// The record in the store at launch; none when null.
    json record;
    path m_dir;
};

TEST_F(MenuFlowTest, LaunchGoesThroughTheLoadingScreenToTheMenuWithTheStoredRecord) {
    record = defaultRecord();
    record["selectedcolor1"] = 5;
    record["selectedcolor2"] = 17;
    record["selectedgun"] = 3;
    record["level1completed"] = true;
    record["lookspeed"] = 0.7;
    std::string script = scenario::readText(scenario::source("tests/scenarios/menu.script.json"));
    script.replace(script.find("LOADING_SHOT"), 12, (m_dir / "loading.png").string());
    script.replace(script.find("MENU_SHOT"), 9, (m_dir / "menu.png").string());
    Run r = play(script, 100);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 7u);

    // The loading screen opens first and loads the stored record before anything else.
    const json& first = r.lines[0];
    EXPECT_EQ(first["scene"], "LoadingScene");
    EXPECT_EQ(first["log"], json::array({"Loading"}));
    EXPECT_EQ(ps(first)["selectedgun"], 3);
    EXPECT_EQ(ps(first)["lookspeed"], 0.7);
    EXPECT_EQ(first["static"]["VantrelGames"]["scenetoload"], "MainMenuScene");
    EXPECT_EQ(first["static"]["VantrelGames"]["currentlevel"], 1);

    // The bar grows from nothing to its full length while the menu builds, and never shrinks.
    std::vector<double> bar;
    for (const json& line : r.lines)
        if (line["scene"] == "LoadingScene")
            bar.push_back((*object(line, kBar))["localScale"][0].get<double>());
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_GT(bar.back(), 0.4);
    EXPECT_TRUE(scenario::fs::exists(m_dir / "loading.png"));

    // The menu: level 1, its completion mark green, the markers on the stored colours and gun.
    const json& menu = r.lines[5];
    EXPECT_EQ(menu["scene"], "MainMenuScene");
    EXPECT_EQ(menuField(menu, "selectedlevel"), 1);
    EXPECT_EQ(component(menu, kMenu + std::string("/Normal/PlayButton/PlayText"), "Text")["text"],
              "Level <#E0C587>1</color>");
    EXPECT_EQ(component(menu, kMenu + std::string("/Normal/VersionText"), "Text")["text"],
              "Version " GW_PROJECT_VERSION);
    EXPECT_EQ(component(menu, kMenu + std::string("/Normal/Completed/Mark"), "Image")["color"],
              json::parse("[0, 1, 0, 1]"));
    auto at = [&](const std::string& p) {
        return (*object(menu, kMenu + std::string("/Choices/") + p))["position"];
    };
    // Markers on the pages behind the tabs sit on their buttons too (to the float rounding of a world
    // position set through the page's scale).
    auto expectOn = [&](const std::string& marker, const std::string& button) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(at(marker)[i].get<double>(), at(button)[i].get<double>(), 1e-3) << marker;
    };
    expectOn("Portal1Colors/Color1Marker", "Portal1Colors/Color5");
    expectOn("Portal2Colors/Color2Marker", "Portal2Colors/Color17");
    expectOn("Guns/GunMarker", "Guns/Gun3");
    EXPECT_EQ(ps(menu), record);
    EXPECT_TRUE(scenario::fs::exists(m_dir / "menu.png"));
    // Both panels grew in and stopped at their full size.
    EXPECT_EQ((*object(menu, kMenu + std::string("/Normal")))["localScale"], json::parse("[1, 1, 1]"));
    EXPECT_EQ((*object(menu, kMenu + std::string("/Choices")))["localScale"], json::parse("[1, 1, 1]"));
    int opened = 0;
    for (const json& line : r.lines)
        opened += count(clips(line), "menu_open");
    EXPECT_EQ(opened, 1);
    // The colour buttons carry the colour table, in colour-number order.
    const json table = component(menu, "Portals", "PortalColors")["colors"];
    for (int i : {0, 7, 17}) {
        EXPECT_EQ(component(menu, kMenu + std::string("/Choices/Portal1Colors/Color") + std::to_string(i),
                            "Image")["color"],
                  table[i]);
        EXPECT_EQ(component(menu, kMenu + std::string("/Choices/Portal2Colors/Color") + std::to_string(i),
                            "Image")["color"],
                  table[i]);
    }
    // The menu's portals are live without being shot.
    EXPECT_EQ(component(menu, "Portals/Portal1/Portal1Surface", "PortalManager")["tarnickactive"], true);
    EXPECT_EQ(component(menu, "Portals/Portal2/Portal2Surface", "PortalManager")["tarnickactive"], true);
}

TEST_F(MenuFlowTest, TheBarGrowsFromItsLeftEndWhileABigSceneBuilds) {
    const std::string target = scenario::source("tests/scenes/ManyObjects.json");
    json script = json::array({{{"frame", 0},
                                {"do", "set"},
                                {"static", "VantrelGames"},
                                {"field", "scenetoload"},
                                {"value", target}}});
    for (int f = 2; f <= 14; ++f)
        script.push_back(dumpAt(f));
    script.push_back({{"frame", 7}, {"do", "screenshot"}, {"path", (m_dir / "midload.png").string()}});
    Run r = play(script, 15);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // 40 top-level objects, four a frame: the bar shows built / total, one tenth more each frame.
    std::vector<double> xs;
    json left;
    for (const json& line : r.lines) {
        if (line["scene"] != "LoadingScene") break;
        const json& bar = *object(line, kBar);
        xs.push_back(bar["localScale"][0].get<double>());
        EXPECT_EQ(bar["localScale"][1], 1);
        EXPECT_EQ(bar["localScale"][2], 1);
        if (left.is_null()) left = bar["position"];
        EXPECT_EQ(bar["position"], left); // the pivot end stays put
    }
    ASSERT_EQ(xs.size(), 11u);
    EXPECT_EQ(xs[0], 0.0);
    EXPECT_EQ(xs[1], 0.0);
    for (size_t i = 2; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 0.1 * static_cast<double>(i - 1), 1e-6) << i;
    EXPECT_EQ(r.lines[11]["scene"], "ManyObjects");
    EXPECT_TRUE(scenario::fs::exists(m_dir / "midload.png"));
}

TEST_F(MenuFlowTest, TheLevelStepperWrapsAtBothEnds) {
    struct Case {
        int from, step, to;
    };
    const Case cases[] = {{1, -1, 7}, {7, 1, 1},  {1, -2, 7}, {6, 3, 1},
                          {3, 1, 4},  {5, -1, 4}, {2, -7, 7}, {7, 7, 1}};
    json script = json::array({dumpAt(kMenuOpen)});
    int frame = kMenuOpen + 1;
    for (const Case& c : cases) {
        script.push_back(setLevel(frame, c.from));
        script.push_back(call(frame, "AddLevel", {c.step}));
        script.push_back(dumpAt(frame + 1));
        frame += 2;
    }
    Run r = play(script, frame + 1);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json& line = r.lines[i + 1];
        EXPECT_EQ(menuField(line, "selectedlevel"), cases[i].to) << cases[i].from << " " << cases[i].step;
        EXPECT_EQ(component(line, kMenu + std::string("/Normal/PlayButton/PlayText"), "Text")["text"],
                  "Level <#E0C587>" + std::to_string(cases[i].to) + "</color>");
        EXPECT_EQ(count(clips(line), "click"), 1) << i;
    }
}

TEST_F(MenuFlowTest, ThePlayLabelAndTheCompletionMarkFollowTheSelectedLevel) {
    record = defaultRecord();
    record["level3completed"] = true;
    record["level9completed"] = true;
    struct Case {
        int level;
        const char* label;
        json mark;
    };
    const json grey = json::parse("[0.25, 0.25, 0.25, 1]"), green = json::parse("[0, 1, 0, 1]");
    const Case cases[] = {
        {3, "Level <#E0C587>3</color>", green},
        {2, "Level <#E0C587>2</color>", grey},
        {9, "Level <#E0C587>9</color>", green}, // the record's flag, past the offered levels
        {12, "Level <#E0C587>12</color>", grey}};
    json script = json::array();
    int frame = kMenuOpen;
    for (const Case& c : cases) {
        script.push_back(setLevel(frame, c.level));
        script.push_back(dumpAt(frame + 1));
        frame += 2;
    }
    script.push_back({{"frame", frame}, {"do", "screenshot"}, {"path", (m_dir / "level12.png").string()}});
    script.push_back(setLevel(frame, 3));
    script.push_back({{"frame", frame + 2}, {"do", "screenshot"}, {"path", (m_dir / "level3.png").string()}});
    Run r = play(script, frame + 3);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json& line = r.lines[i];
        EXPECT_EQ(component(line, kMenu + std::string("/Normal/PlayButton/PlayText"), "Text")["text"],
                  cases[i].label);
        EXPECT_EQ(component(line, kMenu + std::string("/Normal/Completed/Mark"), "Image")["color"],
                  cases[i].mark)
            << cases[i].level;
    }

    // On screen: "Level " in the label's white, then the number in E0C587, to its right. The play button
    // spans (60..167, 228..265) of the 640 x 360 shot.
    engine::ImageResult shot = engine::loadImage((m_dir / "level3.png").string());
    ASSERT_TRUE(shot.ok()) << shot.error;
    auto near = [](engine::Color c, float r, float g, float b) {
        return std::abs(c.r - r) < 0.1f && std::abs(c.g - g) < 0.1f && std::abs(c.b - b) < 0.1f;
    };
    int white = 0, gold = 0, whiteRight = 0, goldLeft = 1 << 20;
    for (int y = 228; y <= 265; ++y)
        for (int x = 60; x <= 167; ++x) {
            const engine::Color c = shot.image.pixel(x, y);
            if (near(c, 1, 1, 1)) ++white, whiteRight = std::max(whiteRight, x);
            if (near(c, 0xE0 / 255.0f, 0xC5 / 255.0f, 0x87 / 255.0f))
                ++gold, goldLeft = std::min(goldLeft, x);
        }
    EXPECT_GT(white, 15);
    EXPECT_GT(gold, 2);
    EXPECT_GT(goldLeft, whiteRight);
}

TEST_F(MenuFlowTest, OutOfRangeChoicesChangeNothingPlayNoSoundAndStillSave) {
    record = defaultRecord();
    record["selectedcolor1"] = 4;
    record["selectedcolor2"] = 9;
    record["selectedgun"] = 2;
    struct Case {
        const char* method;
        int num;
        bool changes;
    };
    const Case cases[] = {{"SelectColor1", 18, false}, {"SelectColor1", -1, false},
                          {"SelectColor2", 18, false}, {"SelectPG", 10, false},
                          {"SelectPG", -1, false},     {"SelectColor1", 0, true},
                          {"SelectColor2", 0, true},   {"SelectPG", 9, true}};
    json script = json::array({dumpAt(kMenuOpen)});
    int frame = kMenuOpen;
    for (const Case& c : cases) {
        script.push_back(call(frame, c.method, {c.num}));
        script.push_back(dumpAt(frame + 1));
        ++frame;
    }
    Run r = play(script, frame + 1);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    json expected = record;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const json& line = r.lines[i + 1];
        const std::string field = std::string(c.method) == "SelectPG"       ? "selectedgun"
                                  : std::string(c.method) == "SelectColor1" ? "selectedcolor1"
                                                                            : "selectedcolor2";
        if (c.changes) expected[field] = c.num;
        EXPECT_EQ(ps(line), expected) << c.method << "(" << c.num << ")";
        EXPECT_EQ(line["log"], json::array({"Saving"})) << c.method << "(" << c.num << ")";
        EXPECT_EQ(count(clips(line), "click"), c.changes ? 1 : 0) << c.method << "(" << c.num << ")";
    }
    // Both portals may have the same colour; the last choices are what the store holds.
    EXPECT_EQ(json::parse(r.settings["playersavings"].get<std::string>()), expected);
    EXPECT_EQ(expected["selectedcolor1"], expected["selectedcolor2"]);
}

TEST_F(MenuFlowTest, AGunChoiceShowsThatGunAtOnce) {
    record = defaultRecord();
    record["selectedgun"] = 3;
    json script = json::array({dumpAt(kMenuOpen), call(kMenuOpen + 1, "SelectPG", {9}), dumpAt(kMenuOpen + 1),
                               call(kMenuOpen + 2, "SelectPG", {10}), dumpAt(kMenuOpen + 2)});
    Run r = play(script, kMenuOpen + 3);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    auto shown = [](const json& line) {
        std::vector<int> active;
        for (int n = 0; n < 10; ++n)
            if ((*object(line, "Player/Main Camera/Figure/PortalGuns/PortalGun" +
                                   std::to_string(n)))["active"] == true)
                active.push_back(n);
        return active;
    };
    EXPECT_EQ(shown(r.lines[0]), std::vector<int>{3});
    // Before the frame runs: the call itself switched the model.
    EXPECT_EQ(shown(r.lines[1]), std::vector<int>{9});
    EXPECT_EQ(shown(r.lines[2]), std::vector<int>{9});
    EXPECT_EQ(ps(r.lines[2])["selectedgun"], 9);
    // The button previews are not guns the player can hold.
    // (The gun page sits behind its tab, so the preview itself is switched on but not in view.)
    EXPECT_EQ((*object(r.lines[0], kMenu + std::string("/Choices/Guns/Gun9/Preview")))["activeSelf"], true);
}

TEST_F(MenuFlowTest, PlayStartsTheLevelThroughTheLoadingScreenAndAMissingLevelComesBackToTheMenu) {
    // No level 9 is in the build: the loading screen reports it once and returns to the menu.
    json script = json::array(
        {dumpAt(kMenuOpen), setLevel(kMenuOpen, 9), call(kMenuOpen, "Play"), dumpAt(kMenuOpen + 1)});
    for (int f = kMenuOpen + 2; f <= kMenuOpen + 12; ++f)
        script.push_back(dumpAt(f));
    Run r = play(script, kMenuOpen + 13);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& loading = r.lines[1];
    EXPECT_EQ(loading["scene"], "LoadingScene");
    EXPECT_EQ(loading["static"]["VantrelGames"]["currentlevel"], 9);
    EXPECT_EQ(loading["static"]["VantrelGames"]["scenetoload"], "Level9Scene");
    int errors = 0;
    size_t back = 0;
    for (size_t i = 1; i < r.lines.size(); ++i) {
        for (const json& l : r.lines[i]["log"])
            errors += l.get<std::string>().find("Level9Scene") != std::string::npos;
        if (!back && r.lines[i]["scene"] == "MainMenuScene") back = i;
    }
    EXPECT_EQ(errors, 1);
    ASSERT_GT(back, 0u) << "stranded on the loading screen";
    ASSERT_LT(back + 1, r.lines.size());
    EXPECT_EQ(r.lines[back]["static"]["VantrelGames"]["scenetoload"], "MainMenuScene");
    EXPECT_EQ(menuField(r.lines[back + 1], "selectedlevel"), 9); // started: the level last asked for
    // Every pass through the loading screen reloads the record.
    EXPECT_EQ(count(loading["log"].get<std::vector<std::string>>(), "Loading"), 1);
}

// The scene of each dump line in order, with repeats folded: the path the player took.
std::vector<std::string> scenePath(const std::vector<json>& lines) {
    std::vector<std::string> out;
    for (const json& line : lines)
        if (out.empty() || out.back() != line["scene"]) out.push_back(line["scene"]);
    return out;
}

TEST_F(MenuFlowTest, ALevelAndBackGoesThroughTheLoadingScreenBothWaysAndRestartDoesNot) {
    // Level 1 is what the menu offers first; level 2 shows that the menu comes back to the level played.
    for (const int kLevel : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(kLevel));
        const std::string level = "Level" + std::to_string(kLevel) + "Scene";
        record = defaultRecord();
        record["lookspeed"] = 0.55;
        json script = json::array({setLevel(kMenuOpen, kLevel), call(kMenuOpen, "Play")});
        for (int f = kMenuOpen + 1; f <= 80; ++f)
            script.push_back(dumpAt(f));
        // In the level: a look speed only in memory, a restart (the level saves its settings as it starts),
        // another look speed that is never saved, then Escape.
        script.push_back({{"frame", 30},
                          {"do", "set"},
                          {"static", "VantrelGames"},
                          {"field", "ps.lookspeed"},
                          {"value", 0.9}});
        script.push_back({{"frame", 34},
                          {"do", "call"},
                          {"object", "GameCanvas"},
                          {"component", "GameCanvas"},
                          {"method", "ResetLevel"}});
        script.push_back({{"frame", 44},
                          {"do", "set"},
                          {"static", "VantrelGames"},
                          {"field", "ps.lookspeed"},
                          {"value", 0.3}});
        script.push_back({{"frame", 50}, {"do", "key"}, {"key", "escape"}, {"state", "down"}});
        script.push_back({{"frame", 51}, {"do", "key"}, {"key", "escape"}, {"state", "up"}});
        Run r = play(script, 81);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        EXPECT_EQ(scenePath(r.lines),
                  (std::vector<std::string>{"LoadingScene", level, "LoadingScene", "MainMenuScene"}));

        int loads = 0, restartAt = -1, backAt = -1;
        for (size_t i = 0; i < r.lines.size(); ++i) {
            const json& line = r.lines[i];
            for (const json& l : line["log"])
                loads += l == "Loading";
            if (line["frame"] == 34) restartAt = static_cast<int>(i);
            if (backAt < 0 && line["scene"] == "MainMenuScene") backAt = static_cast<int>(i);
        }
        // One record load per pass through the loading screen (launch, to the level, back); the restart
        // reloads the level alone.
        EXPECT_EQ(loads, 3);
        ASSERT_GE(restartAt, 0);
        EXPECT_EQ(r.lines[restartAt]["scene"], level);
        EXPECT_EQ(r.lines[restartAt + 1]["scene"], level);
        EXPECT_EQ(ps(r.lines[restartAt + 1])["lookspeed"], 0.9); // not reloaded by a restart
        ASSERT_GT(backAt, 0);
        ASSERT_LT(backAt + 1, static_cast<int>(r.lines.size()));
        const json& menu = r.lines[backAt + 1];
        EXPECT_EQ(menuField(menu, "selectedlevel"), kLevel);
        EXPECT_EQ(menu["static"]["VantrelGames"]["currentlevel"], kLevel);
        // Reloaded from the store on the way back: what the restarted level saved, not the unsaved change.
        EXPECT_EQ(ps(menu)["lookspeed"], 0.9);
        EXPECT_EQ(json::parse(r.settings["playersavings"].get<std::string>())["lookspeed"], 0.9);
    }
}

// A first-time player with a mouse: from launch, to each level in turn by the level chooser's arrow and
// Play, and back by the level's Menu button. Each click lands where its button is on screen at that frame.
TEST_F(MenuFlowTest, WithTheMouseAFirstTimePlayerReachesEveryLevelAndComesBack) {
    constexpr int kLevels = 7, kFirst = 30, kRound = 90;
    json script = json::array();
    const auto click = [&script](int frame, const std::string& button) {
        for (const char* phase : {"down", "up"})
            script.push_back(
                {{"frame", frame++}, {"do", "pointer"}, {"id", -1}, {"phase", phase}, {"object", button}});
    };
    for (int n = 1; n <= kLevels; ++n) {
        const int f = kFirst + (n - 1) * kRound;
        if (n > 1) click(f, std::string(kMenu) + "/Normal/LevelUp");
        click(f + 4, std::string(kMenu) + "/Normal/PlayButton");
        script.push_back(dumpAt(f + 45));
        click(f + 50, "GameCanvas/Running/MenuButton");
        script.push_back(dumpAt(f + 88));
    }
    Run r = play(script, kFirst + kLevels * kRound);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 2u * kLevels + 1) << r.stderrText;
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const json& in = r.lines[2 * (n - 1)];
        const json& back = r.lines[2 * (n - 1) + 1];
        EXPECT_EQ(in["scene"], "Level" + std::to_string(n) + "Scene");
        EXPECT_NE(object(in, "Player"), nullptr);
        EXPECT_EQ(back["scene"], "MainMenuScene");
        EXPECT_EQ(menuField(back, "selectedlevel"), n); // the chooser stays on the level just played
    }
}

// A first-time player with a pad alone: the focus starts on Play; right to the level chooser's arrow, A
// to step, left back to Play, A to start; Start in the level comes back. The focus frame shows where the
// focus is once the pad is in use.
TEST_F(MenuFlowTest, WithAPadAFirstTimePlayerReachesEveryLevelAndComesBack) {
    constexpr int kLevels = 7, kFirst = 30, kRound = 90;
    json script = json::array();
    const auto press = [&script](int frame, const char* button) {
        for (const char* state : {"down", "up"})
            script.push_back({{"frame", frame++}, {"do", "pad"}, {"button", button}, {"state", state}});
    };
    for (int n = 1; n <= kLevels; ++n) {
        const int f = kFirst + (n - 1) * kRound;
        if (n > 1) {
            press(f, "dpright");
            press(f + 2, "a");
            press(f + 4, "dpleft");
        }
        script.push_back(dumpAt(f + 6));
        press(f + 7, "a");
        script.push_back(dumpAt(f + 45));
        press(f + 50, "start");
        script.push_back(dumpAt(f + 88));
    }
    Run r = play(script, kFirst + kLevels * kRound);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 3u * kLevels + 1) << r.stderrText;
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const json& menu = r.lines[3 * (n - 1)];
        const json& in = r.lines[3 * (n - 1) + 1];
        const json& back = r.lines[3 * (n - 1) + 2];
        EXPECT_EQ(menu["scene"], "MainMenuScene");
        EXPECT_EQ(menuField(menu, "selectedlevel"), n);
        if (n > 1) {
            EXPECT_NE(object(menu, std::string(kMenu) + "/Normal/PlayButton/FocusFrame"), nullptr);
        }
        EXPECT_EQ(in["scene"], "Level" + std::to_string(n) + "Scene");
        EXPECT_NE(object(in, "Player"), nullptr);
        EXPECT_EQ(back["scene"], "MainMenuScene");
    }
}

TEST_F(MenuFlowTest, EachLinkClicksAndLogsItsAddressWithoutOpeningAnything) {
    struct Case {
        const char* method;
        const char* address;
    };
    const Case cases[] = {
        {"OpenTwitter", "https://vantrelgames.com/news"},
        {"OpenTwitterDev", "https://vantrelgames.com/developer"},
        {"OpenDiscord", "https://vantrelgames.com/community"},
        {"OpenPP", "https://vantrelgames.com/privacy"},
        {"OpenOtherGames", "https://play.google.com/store/apps/developer?id=VantrelGames"},
        {"OpenRateMe", "https://play.google.com/store/apps/details?id=com.vantrelgames.gatewalker"},
    };
    json script = json::array({dumpAt(kMenuOpen)});
    int frame = kMenuOpen + 1;
    for (const Case& c : cases) {
        script.push_back(call(frame, c.method));
        script.push_back(dumpAt(frame + 1));
        ++frame;
    }
    Run r = play(script, frame + 1);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json& line = r.lines[i + 1];
        EXPECT_EQ(line["log"], json::array({std::string("Opening URL: ") + cases[i].address}))
            << cases[i].method;
        EXPECT_EQ(count(clips(line), "click"), 1) << cases[i].method;
    }
}

TEST_F(MenuFlowTest, EscapeInTheMenuEndsTheRunCleanly) {
    json script = json::array({{{"frame", 20}, {"do", "key"}, {"key", "escape"}, {"state", "down"}}});
    Run r = play(script, 500);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]["frame"], 20); // the frame of the key still ran to its end
    EXPECT_EQ(r.lines[0]["scene"], "MainMenuScene");
}

TEST_F(MenuFlowTest, TheMenuButtonsTakeClicksAndTheCameraTurnsOnTheSpot) {
    constexpr int kSettled = kMenuOpen + 12; // the panels have grown to their full size
    // A click where the ">" button is on screen at that frame.
    const std::string up = std::string(kMenu) + "/Normal/LevelUp";
    json script = json::array(
        {dumpAt(kSettled),
         {{"frame", kSettled}, {"do", "pointer"}, {"id", -1}, {"phase", "down"}, {"object", up}},
         {{"frame", kSettled + 1}, {"do", "pointer"}, {"id", -1}, {"phase", "up"}, {"object", up}},
         dumpAt(kSettled + 2),
         dumpAt(kSettled + 52)});
    Run r = play(script, kSettled + 53);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(menuField(r.lines[0], "selectedlevel"), 1);
    EXPECT_EQ(menuField(r.lines[1], "selectedlevel"), 2);
    // 50 frames of 0.02 s at the scene's turning speed, about the camera's own up axis, in place.
    const float speed = menuField(r.lines[0], "playerrotationspeed").get<float>();
    auto yaw = [](const json& line) {
        const json& q = (*object(line, "Player/Main Camera"))["rotation"];
        return 2.0 * std::atan2(q[1].get<double>(), q[3].get<double>()) * 180.0 / M_PI;
    };
    double turned = yaw(r.lines[2]) - yaw(r.lines[1]);
    if (turned < 0) turned += 360;
    EXPECT_NEAR(turned, speed * 50 * 0.02, 1e-3);
    EXPECT_EQ((*object(r.lines[2], "Player/Main Camera"))["position"],
              (*object(r.lines[1], "Player/Main Camera"))["position"]);
}

} // namespace

namespace {

// The crosshair has a white ring between black outlines: some of it stands out from a light wall and
// some from a dark one.
TEST_F(MenuFlowTest, TheCrosshairStandsOutFromLightAndDarkWalls) {
    const json script = json::array({
        {{"frame", 0}, {"do", "set"}, {"static", "VantrelGames"}, {"field", "currentlevel"}, {"value", 1}},
        {{"frame", 3},
         {"do", "set"},
         {"object", "Player/Main Camera"},
         {"component", "Transform"},
         {"field", "localEulerAngles"},
         {"value", {0, 270, 0}}},
        {{"frame", 6}, {"do", "screenshot"}, {"path", (m_dir / "light.png").string()}},
        {{"frame", 7},
         {"do", "set"},
         {"object", "Player/Main Camera"},
         {"component", "Transform"},
         {"field", "localEulerAngles"},
         {"value", {0, 90, 0}}},
        {{"frame", 10}, {"do", "screenshot"}, {"path", (m_dir / "dark.png").string()}},
    });
    const Run run = play(script, 11, "--scene Level1Scene");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto luminance = [](engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    struct Case {
        const char* shot;
        bool lightWall;
    };
    for (const Case& c : {Case{"light.png", true}, Case{"dark.png", false}}) {
        SCOPED_TRACE(c.shot);
        engine::ImageResult shot = engine::loadImage((m_dir / c.shot).string());
        ASSERT_TRUE(shot.ok()) << shot.error;
        const int cx = shot.image.width / 2, cy = shot.image.height / 2;
        // The wall just beside the crosshair and its marks.
        const float wall = luminance(shot.image.pixel(cx, cy + 30));
        if (c.lightWall)
            ASSERT_GT(wall, 0.45f) << "the view should face a light wall";
        else
            ASSERT_LT(wall, 0.35f) << "the view should face a dark wall";
        float darker = 0, lighter = 0;
        for (int y = cy - 9; y <= cy + 9; ++y)
            for (int x = cx - 9; x <= cx + 9; ++x) {
                const float d = luminance(shot.image.pixel(x, y)) - wall;
                darker = std::max(darker, -d);
                lighter = std::max(lighter, d);
            }
        EXPECT_GT(c.lightWall ? darker : lighter, 0.35f);
    }
}

} // namespace
