// The levels played through the game binary: each loads with the pieces a level needs, its kept
// solution reaches the exit twice alike and saves its completion, and walking straight at the exit
// without what the level teaches does not get there.
#include "ScenarioRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<json> readDump(const fs::path& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

const json* object(const json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

/// Objects of a dump line carrying a component of this type.
std::vector<const json*> withComponent(const json& line, const std::string& type) {
    std::vector<const json*> found;
    for (const auto& o : line["objects"])
        if (o["components"].contains(type)) found.push_back(&o);
    return found;
}

/// A fresh folder for one run of one test.
fs::path runDir(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + tag;
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id keeps runs of this test from other checkouts of the game, sharing the temp folder,
    // out of each other's way.
    fs::path dir = fs::path(::testing::TempDir()) / ("gw_levels_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct GameRun {
    int status = -1;
    std::string stderrText;
    std::vector<json> dump;
    json saved; ///< the record in the settings store after the run, or null
};

/// The record in the run's settings store, or null.
json savedRecord(const fs::path& dir) {
    const fs::path store = dir / "settings" / "settings.json";
    if (!fs::exists(store)) return nullptr;
    const json settings = json::parse(readText(store));
    return settings.contains("playersavings") ? json::parse(settings["playersavings"].get<std::string>())
                                              : json();
}

/// Plays `script` (a file under tests/scenarios/levels, or empty) on level `n` for at most `frames`
/// frames; the script's "SHOT_DIR" becomes the run's folder, so its screenshots are kept there.
GameRun playScene(const std::string& scene, const std::string& script, int frames, const fs::path& dir,
                  const json& prelude = json::array()) {
    std::string args = "--headless --size 480x270 --dt 0.02 --seed 3 --scene " + scene + " --frames " +
                       std::to_string(frames) + " --dump " + (dir / "dump.jsonl").string() +
                       " --settings-dir " + (dir / "settings").string();
    if (!script.empty()) {
        std::string text = readText(source("tests/scenarios/levels/" + script));
        for (std::size_t at; (at = text.find("SHOT_DIR")) != std::string::npos;)
            text.replace(at, 8, dir.string());
        if (!prelude.empty()) {
            json actions = prelude;
            for (const json& a : json::parse(text))
                actions.push_back(a);
            text = actions.dump();
        }
        std::ofstream(dir / "script.json") << text;
        args += " --script " + (dir / "script.json").string();
    }
    const std::string cmd =
        std::string(GW_GAME_BINARY) + " " + args + " 2>" + (dir / "stderr.txt").string() + " >/dev/null";
    const int raw = std::system(cmd.c_str());
    GameRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.stderrText = readText(dir / "stderr.txt");
    r.dump = readDump(dir / "dump.jsonl");
    r.saved = savedRecord(dir);
    return r;
}

GameRun play(int n, const std::string& script, int frames, const fs::path& dir,
             const json& prelude = json::array()) {
    return playScene("Level" + std::to_string(n) + "Scene", script, frames, dir, prelude);
}

std::string flag(int n) {
    return "level" + std::to_string(n) + "completed";
}

// --- Every level carries what its pieces look up, and the look that tells players where portals go.

class LevelBuild : public ::testing::TestWithParam<int> {};

TEST_P(LevelBuild, LoadsWithEveryPieceALevelNeeds) {
    const int n = GetParam();
    const GameRun r = play(n, "", 3, runDir("load"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_FALSE(r.dump.empty());
    const json& line = r.dump.back();
    EXPECT_EQ(line["scene"], "Level" + std::to_string(n) + "Scene");
    for (const char* name : {"GameCanvas", "Portals", "DLight"})
        EXPECT_TRUE(object(line, name)) << name;
    const json* sun = object(line, "DLight");
    ASSERT_TRUE(sun);
    EXPECT_EQ((*sun)["components"]["Light"]["lightType"], "Directional");
    EXPECT_FALSE(withComponent(line, "PostProcessVolume").empty());
    EXPECT_EQ(withComponent(line, "Exit").size(), 1u);
    EXPECT_FALSE(withComponent(line, "PlayerDestroyer").empty());
    int players = 0;
    for (const auto& o : line["objects"])
        players += o["tag"] == "Player";
    EXPECT_EQ(players, 1);

    // Portals go exactly where the light material is: portal surfaces on layer 8, nothing else there.
    int placeable = 0;
    for (const auto& o : line["objects"]) {
        if (!o["components"].contains("MeshRenderer")) continue;
        bool light = false;
        for (const auto& m : o["components"]["MeshRenderer"]["materials"])
            light |= m.get<std::string>().find("WallsPlaceable") != std::string::npos;
        placeable += light;
        EXPECT_EQ(light, o["layer"] == 8) << o["path"];
    }
    EXPECT_GE(placeable, 2);
    // The level is not empty of lit surfaces: the frame drew.
    EXPECT_GT(line["render"]["drawCalls"].get<int>(), 20);
}

TEST_P(LevelBuild, ThePlayerStandsStillAtTheStart) {
    // Nothing at the start pushes, drops or resets the player: two idle seconds leave it where it landed.
    const int n = GetParam();
    const GameRun r = play(n, "idle.script.json", 200, runDir("idle"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.dump.size(), 2u);
    const json* first = object(r.dump.front(), "Player");
    const json* last = object(r.dump.back(), "Player");
    ASSERT_TRUE(first && last);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((*last)["position"][i].get<double>(), (*first)["position"][i].get<double>(), 0.05) << i;
    EXPECT_FALSE(r.dump.back()["static"]["VantrelGames"]["ps"][flag(n)].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelBuild, ::testing::Range(1, 8));

// --- Finished surfaces: no object of a level, the menu or the loading screen shows the engine's debug
// grid.

TEST(LevelLook, NoObjectOfTheLevelsTheMenuOrTheLoadingScreenDrawsTheGridTexture) {
    std::vector<std::string> scenes = {"LoadingScene", "MainMenuScene"};
    for (int n = 1; n <= 7; ++n)
        scenes.push_back("Level" + std::to_string(n) + "Scene");
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        // The loading screen moves on by itself: its first frame is the one to look at.
        const GameRun r = playScene(scene, "", scene == "LoadingScene" ? 1 : 3, runDir(scene));
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_FALSE(r.dump.empty());
        ASSERT_EQ(r.dump.back()["scene"], scene);
        int drawn = 0;
        for (const auto& o : r.dump.back()["objects"]) {
            const json& c = o["components"];
            if (c.contains("Image")) {
                EXPECT_NE(c["Image"]["texture"], "builtin:grid") << o["path"];
                drawn += c["Image"]["texture"].is_string();
            }
            if (!c.contains("MeshRenderer")) continue;
            for (const auto& m : c["MeshRenderer"]["materials"]) {
                std::string path = m.get<std::string>();
                // A renderer's own copy of a material goes by the original's name: find its file. Copies
                // of nameless materials are made by code (the portals' views), not read from a file.
                const std::string instance = " (Instance)";
                if (path.empty() || path == instance) continue;
                if (path.size() > instance.size() && path.ends_with(instance)) {
                    const std::string file = path.substr(0, path.size() - instance.size()) + ".json";
                    for (const auto& e : fs::recursive_directory_iterator(source("assets/materials")))
                        if (e.path().filename() == file)
                            path = fs::relative(e.path(), source("assets")).string();
                }
                ++drawn;
                const std::string text = readText(source("assets/" + path));
                EXPECT_FALSE(text.empty()) << path;
                EXPECT_EQ(text.find("builtin:grid"), std::string::npos) << o["path"] << ": " << path;
            }
        }
        EXPECT_GT(drawn, scene == "LoadingScene" ? 3 : 20);
    }
}

// --- The lifts of levels 4 and 7: a player who comes out of the landing behind the shaft, steps onto
// the lift and just stands rides facing the hall, with the receiver's accent (its frame and the line
// from it up the far wall) in view even on a small phone screen, where the buttons cover a corner.

/// Pixels of a PNG whose colour is the level's accent hue: violet (blue over red over green) for
/// level 4, yellow (red a little over green, both well over blue) for level 7; the walls' grey, the
/// sky and the portal buttons are neither.
/// With `eyeLine` only those in the middle band of rows, between the left edge's wall lights and the
/// buttons' column on the right, leaving out the riser straight ahead: what is left there is the
/// receiver's frame and the line from it, where a rider's eyes rest.
int accentPixels(const fs::path& png, int level, bool eyeLine = false) {
    int w = 0, h = 0, n = 0;
    unsigned char* raw = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    if (!raw) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
        const int x = i % w, y = i / w;
        if (eyeLine && (y < h / 4 || y >= h * 3 / 4 || x < w * 15 / 100 || x >= w * 80 / 100 ||
                        std::abs(2 * x - w) < w * 16 / 100))
            continue;
        const int r = raw[i * 3], g = raw[i * 3 + 1], b = raw[i * 3 + 2];
        const bool violet = b > r + 20 && r > g + 20;
        const bool yellow = r > g && g * 4 > r * 3 && g > b + 50; // not the orange portal button
        count += level == 4 ? violet : yellow;
    }
    stbi_image_free(raw);
    return count;
}

TEST(LevelLift, ARiderWhoWalksOnAndStandsFacesTheReceiversAccent) {
    struct Case {
        int level;
        double landingZ; ///< the landing behind the shaft, where the way in ends
    };
    for (const Case c : {Case{4, 9.2}, Case{7, 7.9}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const fs::path dir = runDir("ride" + std::to_string(c.level));
        const std::string lift = "Mechanisms/LiftShaft/Lift";
        // Turned to the lift from the landing, the stick held forward until the glass stops the walk;
        // the lift is powered as its receiver would power it.
        json script = json::array();
        script.push_back({{"frame", 1},
                          {"do", "set"},
                          {"object", "Player"},
                          {"component", "Transform"},
                          {"field", "position"},
                          {"value", {3.5, 0.95, c.landingZ}}});
        script.push_back({{"frame", 1},
                          {"do", "set"},
                          {"object", "Player/Main Camera"},
                          {"component", "Transform"},
                          {"field", "localEulerAngles"},
                          {"value", {0, 180, 0}}});
        struct Touch {
            int frame;
            const char* phase;
            double y;
        };
        for (const Touch t : {Touch{5, "down", 71.25}, Touch{6, "move", 127.5}, Touch{70, "up", 71.25}})
            script.push_back({{"frame", t.frame},
                              {"do", "pointer"},
                              {"id", 0},
                              {"phase", t.phase},
                              {"x", 71.25},
                              {"y", t.y}});
        script.push_back({{"frame", 75},
                          {"do", "set"},
                          {"object", lift},
                          {"component", "MovingPlatform"},
                          {"field", "ison"},
                          {"value", true}});
        script.push_back({{"frame", 300}, {"do", "screenshot"}, {"path", (dir / "ride.png").string()}});
        script.push_back({{"frame", 300}, {"do", "dump"}});
        std::ofstream(dir / "ride.json") << script.dump();
        const std::string args = "--headless --size 480x270 --dt 0.02 --seed 3 --scene Level" +
                                 std::to_string(c.level) + "Scene --frames 301 --script " +
                                 (dir / "ride.json").string() + " --dump " + (dir / "dump.jsonl").string() +
                                 " --settings-dir " + (dir / "settings").string();
        ASSERT_EQ(scenario::runGame(args, dir / "stderr.txt"), 0) << scenario::readText(dir / "stderr.txt");
        const auto dump = readDump(dir / "dump.jsonl");
        ASSERT_FALSE(dump.empty());
        const json* rider = object(dump.front(), lift + "/Player");
        ASSERT_TRUE(rider) << "the walk did not end on the lift";
        EXPECT_GT((*rider)["position"][1].get<double>(), 3.0) << "the lift did not carry the player up";
        // A blank wall has none; the receiver's frame and its line up the wall are some hundreds.
        EXPECT_GT(accentPixels(dir / "ride.png", c.level), 150);
        // Mid-ride the receiver hangs at eye height, clear of the buttons, not low in their corner.
        EXPECT_GT(accentPixels(dir / "ride.png", c.level, true), 120);
    }
}

// --- Kept solutions and the straight walks that must fail.

struct Play {
    int level;
    const char* script;
    int frames;
};

class LevelSolution : public ::testing::TestWithParam<Play> {};

TEST_P(LevelSolution, ReachesTheExitTwiceAlikeAndSavesTheCompletion) {
    const Play p = GetParam();
    const GameRun a = play(p.level, p.script, p.frames, runDir("a"));
    const GameRun b = play(p.level, p.script, p.frames, runDir("b"));
    ASSERT_EQ(a.status, 0) << a.stderrText;
    ASSERT_EQ(b.status, 0) << b.stderrText;
    ASSERT_FALSE(a.dump.empty());
    ASSERT_EQ(a.dump.size(), b.dump.size());
    for (std::size_t i = 0; i < a.dump.size(); ++i)
        EXPECT_EQ(a.dump[i], b.dump[i]) << "dump line " << i;

    const json& end = a.dump.back();
    EXPECT_TRUE(end["static"]["VantrelGames"]["ps"][flag(p.level)].get<bool>());
    const auto canvas = withComponent(end, "GameCanvas");
    ASSERT_EQ(canvas.size(), 1u);
    EXPECT_TRUE((*canvas[0])["components"]["GameCanvas"]["levelended"].get<bool>());
    ASSERT_TRUE(a.saved.is_object()) << "no saved record";
    EXPECT_TRUE(a.saved[flag(p.level)].get<bool>());
}

class LevelShortcut : public ::testing::TestWithParam<Play> {};

TEST_P(LevelShortcut, WalkingStraightAtTheExitDoesNotEndTheLevel) {
    const Play p = GetParam();
    const GameRun r = play(p.level, p.script, p.frames, runDir("walk"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json& end = r.dump.back();
    EXPECT_FALSE(end["static"]["VantrelGames"]["ps"][flag(p.level)].get<bool>());
    const auto canvas = withComponent(end, "GameCanvas");
    ASSERT_EQ(canvas.size(), 1u);
    EXPECT_FALSE((*canvas[0])["components"]["GameCanvas"]["levelended"].get<bool>());
    // The walk did move the player: a script that stood still would prove nothing.
    const json* start = object(r.dump.front(), "Player");
    const json* last = object(end, "Player");
    ASSERT_TRUE(start && last);
    double moved = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = (*last)["position"][i].get<double>() - (*start)["position"][i].get<double>();
        moved += d * d;
    }
    EXPECT_GT(moved, 1.0);
}

std::string playName(const ::testing::TestParamInfo<Play>& info) {
    return "Level" + std::to_string(info.param.level);
}

// Each solution plays as a first-time player who knows the way: touch drags to look and walk, the
// on-screen buttons' calls to shoot, grab and jump.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelSolution,
    ::testing::Values(Play{1, "level1.solution.json", 1000}, Play{2, "level2.solution.json", 700},
                      Play{3, "level3.solution.json", 500}, Play{4, "level4.solution.json", 1000},
                      Play{5, "level5.solution.json", 1100}, Play{6, "level6.solution.json", 700},
                      Play{7, "level7.solution.json", 1700}),
    playName);

// The same level played start to end with the mouse and keys alone (a click takes the pointer, motion
// turns, the buttons shoot, W walks) and with SDL's virtual pad alone (sticks, triggers).
std::string desktopName(const ::testing::TestParamInfo<Play>& info) {
    return "Level" + std::to_string(info.param.level) +
           (std::string(info.param.script).find("mouse") != std::string::npos ? "MouseAndKeys" : "Pad");
}
INSTANTIATE_TEST_SUITE_P(Desktop, LevelSolution,
                         ::testing::Values(Play{3, "level3.mouse.json", 500},
                                           Play{3, "level3.pad.json", 600}),
                         desktopName);

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelShortcut,
    ::testing::Values(Play{1, "level1.straight.json", 400}, Play{2, "level2.straight.json", 400},
                      Play{3, "level3.straight.json", 400}, Play{4, "level4.straight.json", 400},
                      Play{5, "level5.straight.json", 400}, Play{6, "level6.straight.json", 400},
                      Play{7, "level7.straight.json", 400}),
    playName);

} // namespace

namespace {

// --- A first-time player is guided: from an empty store, launched as the game starts and tapping Play in
// the menu, level 1's kept solution meets the light-wall, cube and switch hints in that order, each while
// it matters; launched again once the level is done, the goal still shows but no hint does.

// The Play tap lands once the menu is up; its loading screen hands over to level 1 at kLevelStart, the
// frame a run started in the level calls 0.
constexpr int kTap = 40;
constexpr int kLevelStart = 47;
// The first hint is up at this frame of the level.
constexpr int kFirstHintShot = 70;

/// The game from its launch: a tap on Play, then level 1's kept solution shifted to the level's start
/// (its frame-0 choice of level is the menu's to make), with a screenshot while the first hint is up.
GameRun playLevel1FromMenu(const fs::path& dir) {
    json actions = json::array();
    for (const char* phase : {"down", "up"})
        actions.push_back({{"frame", kTap + (phase[0] == 'u')},
                           {"do", "pointer"},
                           {"id", 0},
                           {"phase", phase},
                           {"object", "MenuCanvas/Normal/PlayButton"}});
    for (int f : {kLevelStart, kLevelStart + 1, kLevelStart + 2})
        actions.push_back({{"frame", f}, {"do", "dump"}});
    const int shot = kLevelStart + kFirstHintShot;
    actions.push_back({{"frame", shot}, {"do", "screenshot"}, {"path", (dir / "hint.png").string()}});
    actions.push_back({{"frame", shot}, {"do", "dump"}});
    for (json a :
         json::parse(scenario::readText(scenario::source("tests/scenarios/levels/level1.solution.json")))) {
        if (a["frame"] == 0) continue;
        a["frame"] = a["frame"].get<int>() + kLevelStart;
        if (a.contains("path")) {
            std::string path = a["path"];
            path.replace(path.find("SHOT_DIR"), 8, dir.string());
            a["path"] = path;
        }
        actions.push_back(a);
    }
    std::stable_sort(actions.begin(), actions.end(),
                     [](const json& l, const json& r) { return l["frame"] < r["frame"]; });
    std::ofstream(dir / "script.json") << actions.dump();
    const std::string args = "--headless --size 480x270 --dt 0.02 --seed 3 --frames " +
                             std::to_string(kLevelStart + 1000) + " --script " +
                             (dir / "script.json").string() + " --dump " + (dir / "dump.jsonl").string() +
                             " --settings-dir " + (dir / "settings").string();
    GameRun r;
    r.status = scenario::runGame(args, dir / "stderr.txt");
    r.stderrText = scenario::readText(dir / "stderr.txt");
    r.dump = scenario::readDump(dir / "dump.jsonl");
    r.saved = savedRecord(dir);
    return r;
}

/// The dump line of frame `frame` (as the dump numbers them), or null.
const json* lineAt(const std::vector<json>& dump, int frame) {
    for (const json& line : dump)
        if (line["frame"] == frame) return &line;
    return nullptr;
}

TEST(LevelGuide, AFirstTimePlayerFromTheMenuSeesTheHintsInOrderAndNoneOnceTheLevelIsDone) {
    const std::string guide = "GameCanvas/Running/Guide";
    const fs::path first = runDir("guide_first");
    const GameRun a = playLevel1FromMenu(first);
    ASSERT_EQ(a.status, 0) << a.stderrText;
    // The tap went through the loading screen into level 1 at the frame the solution counts from (a dump
    // names the frames done before its action's frame).
    const json* before = lineAt(a.dump, kLevelStart - 1);
    const json* opened = lineAt(a.dump, kLevelStart);
    ASSERT_TRUE(before && opened);
    EXPECT_EQ((*before)["scene"], "LoadingScene");
    EXPECT_EQ((*opened)["scene"], "Level1Scene");
    EXPECT_EQ((*opened)["static"]["VantrelGames"]["currentlevel"], 1);
    const json* end = object(a.dump.back(), guide);
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)["components"]["LevelGuide"]["hintsshown"], json::parse("[0, 1, 2]"));
    EXPECT_EQ((*end)["components"]["LevelGuide"]["hint"], -1); // all done by the exit
    // Each hint's words were on screen while it was up, the first one where the screenshot was taken.
    int seen = 0;
    for (const json& line : a.dump) {
        const json* text = object(line, guide + "/Hint/Text");
        if (text && (*text)["active"].get<bool>() &&
            !(*text)["components"]["Text"]["text"].get<std::string>().empty())
            ++seen;
    }
    EXPECT_GT(seen, 0);
    const json* shot = lineAt(a.dump, kLevelStart + kFirstHintShot - 1);
    ASSERT_TRUE(shot);
    EXPECT_EQ((*object(*shot, guide))["components"]["LevelGuide"]["hint"], 0);
    EXPECT_EQ((*object(*shot, guide + "/Hint/Text"))["components"]["Text"]["text"].get<std::string>().rfind(
                  "Only light walls take portals", 0),
              0u);
    EXPECT_TRUE(fs::exists(first / "hint.png"));
    const json* best = object(a.dump.back(), "GameCanvas/LevelEnd/BestText");
    ASSERT_TRUE(best);
    EXPECT_EQ((*best)["components"]["Text"]["text"], "New best!");
    EXPECT_EQ(a.saved[flag(1)], true);

    // Launched again on that store: the loading screen brings the record in, so the level knows it is done.
    const fs::path again = runDir("guide_again");
    fs::create_directories(again / "settings");
    fs::copy_file(first / "settings" / "settings.json", again / "settings" / "settings.json");
    const GameRun b = playLevel1FromMenu(again);
    ASSERT_EQ(b.status, 0) << b.stderrText;
    const json* opened2 = lineAt(b.dump, kLevelStart);
    ASSERT_TRUE(opened2);
    EXPECT_EQ((*opened2)["scene"], "Level1Scene");
    // The goal is written when the level's pieces start, a frame in.
    const json* started = lineAt(b.dump, kLevelStart + 1);
    ASSERT_TRUE(started);
    const json* goal = object(*started, guide + "/Goal/Text");
    ASSERT_TRUE(goal);
    EXPECT_EQ((*goal)["components"]["Text"]["text"].get<std::string>().rfind("Level 1: ", 0), 0u);
    int levelLines = 0;
    for (const json& line : b.dump) {
        if (line["scene"] != "Level1Scene") continue;
        ++levelLines;
        const json* g = object(line, guide);
        ASSERT_TRUE(g);
        EXPECT_EQ((*g)["components"]["LevelGuide"]["hintsshown"], json::array()) << "frame " << line["frame"];
        EXPECT_EQ((*g)["components"]["LevelGuide"]["hint"], -1) << "frame " << line["frame"];
    }
    EXPECT_GT(levelLines, 10);
    // The same run again: the same time, so no new best; the best is told instead.
    const json* best2 = object(b.dump.back(), "GameCanvas/LevelEnd/BestText");
    ASSERT_TRUE(best2);
    EXPECT_EQ((*best2)["components"]["Text"]["text"].get<std::string>().rfind("Best 0:", 0), 0u);
    EXPECT_EQ(b.saved["level1besttime"], a.saved["level1besttime"]);
}

TEST(LevelOpenedDirectly, ALevelLaunchedByNameIsTheLevelItsInterfaceExitAndSavesName) {
    // A level opened straight from the command line, over a record that already holds level 1's
    // progress: nothing in the script says which level is open.
    const fs::path dir = runDir("direct");
    fs::create_directories(dir / "settings");
    const json stored = {{"level1completed", true}, {"level1besttime", 41.5}, {"selectedgun", 4}};
    std::ofstream(dir / "settings" / "settings.json") << json{{"playersavings", stored.dump()}}.dump();
    const json script = json::array({
        {{"frame", 3}, {"do", "dump"}},
        // Level 5's exit.
        {{"frame", 5},
         {"do", "set"},
         {"object", "Player"},
         {"component", "Transform"},
         {"field", "position"},
         {"value", {0, 1, 18}}},
        {{"frame", 12}, {"do", "dump"}},
        {{"frame", 13},
         {"do", "call"},
         {"object", "GameCanvas"},
         {"component", "GameCanvas"},
         {"method", "Continue"},
         {"args", json::array()}},
    });
    std::ofstream(dir / "script.json") << script.dump();
    const std::string args = "--headless --size 480x270 --dt 0.02 --seed 3 --scene Level5Scene --frames 40" +
                             std::string(" --script ") + (dir / "script.json").string() + " --dump " +
                             (dir / "dump.jsonl").string() + " --settings-dir " + (dir / "settings").string();
    ASSERT_EQ(scenario::runGame(args, dir / "stderr.txt"), 0) << scenario::readText(dir / "stderr.txt");
    const std::vector<json> dump = scenario::readDump(dir / "dump.jsonl");
    ASSERT_EQ(dump.size(), 3u);

    const json& started = dump[0];
    EXPECT_EQ(started["static"]["VantrelGames"]["currentlevel"], 5);
    const json* goal = object(started, "GameCanvas/Running/Guide/Goal/Text");
    ASSERT_TRUE(goal);
    EXPECT_EQ((*goal)["components"]["Text"]["text"].get<std::string>().rfind("Level 5: Bridge Work\n", 0), 0u)
        << (*goal)["components"]["Text"]["text"];

    const json* end = object(dump[1], "GameCanvas/LevelEnd");
    ASSERT_TRUE(end);
    EXPECT_TRUE((*end)["active"].get<bool>()) << "the exit was not reached";
    const json saved = savedRecord(dir);
    EXPECT_EQ(saved[flag(5)], true);
    EXPECT_GT(saved["level5besttime"].get<double>(), 0.0);
    // What was stored before stays as it was.
    EXPECT_EQ(saved[flag(1)], true);
    EXPECT_EQ(saved["level1besttime"], 41.5);
    EXPECT_EQ(saved["selectedgun"], 4);

    // Continue leads to the menu on the level just played, as after a level started from the menu.
    const json& menu = dump[2];
    EXPECT_EQ(menu["scene"], "MainMenuScene");
    const json* chosen = object(menu, "MenuCanvas/Normal/ChooseLevel");
    ASSERT_TRUE(chosen);
    EXPECT_EQ((*chosen)["components"]["Text"]["text"], "Bridge Work");
}

} // namespace
