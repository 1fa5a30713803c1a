// The random player's checks, each shown to fail on a small staged scene (tests/scenarios/bot/
// referee.scene.json) with the runner's exit status and one line naming what broke; then the player
// itself: it plays, and its kept actions replay to the same end.
#include "ScenarioRun.h"

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

using nlohmann::json;
using namespace scenario;

namespace {

constexpr int kCheckFailed = 6;

class BotRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_bot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    /// Exit status of the fixture scene run for `frames` with `flags`; stderr in err().
    int run(const std::string& flags, int frames,
            const std::string& scene = "tests/scenarios/bot/referee.scene.json") {
        const std::string args = "--headless --size 320x180 --dt 0.02 --frames " + std::to_string(frames) +
                                 " --scene " + source(scene) + " --settings-dir " +
                                 (m_dir / "settings").string() + " " + flags;
        return runGame(args, m_dir / "err.txt");
    }
    std::string err() const { return readText(m_dir / "err.txt"); }
    std::string script(const json& actions) {
        const fs::path path = m_dir / "script.json";
        std::ofstream(path) << actions.dump();
        return path.string();
    }
    fs::path m_dir;
};

json setField(int frame, const char* object, const char* component, const char* field, json value) {
    return {{"frame", frame},         {"do", "set"},    {"object", object},
            {"component", component}, {"field", field}, {"value", std::move(value)}};
}
json activate(int frame, const char* object) {
    return {{"frame", frame}, {"do", "set"}, {"object", object}, {"field", "active"}, {"value", true}};
}
json shoot(int frame) {
    return {{"frame", frame},          {"do", "call"}, {"object", "GameCanvas"}, {"component", "GameCanvas"},
            {"method", "ShootPortal"}, {"args", {0}}};
}

struct Broken {
    const char* name;
    json actions;
    int frames;
    const char* says; // part of the failure line
};

// The fixture: the player at (0, 0.95, -2) facing north, a placeable wall north (z 5 to 5.5), a dark wall
// east (x 5 to 5.5), a cube at (2, 0.4, 0), a cube on a crossing layer and a placeable wall on layer 0
// both switched off, and an exit with nothing it needs.
std::vector<Broken> brokenRules() {
    json many = json::array();
    for (int i = 0; i < 450; ++i)
        many.push_back(shoot(5));
    return {
        {"player out of the level",
         {setField(5, "Player", "Transform", "position", {0, -100, 0})},
         20,
         "the player left the level at (0.00, -100"},
        {"cube out of the level",
         {setField(5, "Cube", "Transform", "position", {0, 0.4, 40})},
         20,
         "cube 'Cube' left the level"},
        {"cube sunk into a wall",
         {setField(5, "Cube", "RigidBody", "isKinematic", true),
          setField(5, "Cube", "Transform", "position", {5.1, 1, 0})},
         30,
         "cube 'Cube' 0.50 m inside 'WallEast' at (5.10, 1.00, 0.00) for 5 frames"},
        {"something moved by script into the player",
         {setField(5, "Cube", "RigidBody", "isKinematic", true),
          setField(5, "Cube", "Transform", "position", {0, 1.5, -2})},
         30,
         "m inside 'Cube'"},
        {"handed straight back",
         {setField(10, "Player", "Transform", "position", {0, 0.95, 2}),
          setField(20, "Player", "Transform", "position", {0, 0.95, -2})},
         40,
         "handed back through a portal 10 frames after"},
        {"resting half through a portal", {activate(5, "ParkedCube")}, 200, "rests half through a portal"},
        {"placeable surface off layer 8",
         {activate(0, "OffLayerWall")},
         10,
         "'OffLayerWall' takes portals but is on layer 0, not 8"},
        {"portal behind a wall",
         {shoot(5), setField(6, "Portals/Portal1", "Transform", "position", {7, 2, 0})},
         20,
         "Portal1 landed at (7.00, 2.00, 0.00), behind 'WallEast'"},
        {"portal facing away",
         {shoot(5), setField(6, "Portals/Portal1", "Transform", "eulerAngles", {0, 180, 0}),
          setField(6, "Portals/Portal1", "Transform", "position", {0, 2, 4.9})},
         20,
         "Portal1 at (0.00, 2.00, 4.90) faces away from its shot"},
        {"too many objects", many, 10, "objects, "},
        {"error line",
         {setField(5, "Player", "Transform", "position", {-3, 0.95, -3})},
         20,
         "error in the log: "},
    };
}

TEST_F(BotRun, EachRuleBrokenOnPurposeFailsTheRunNamingIt) {
    for (const Broken& b : brokenRules()) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(run("--check --script " + script(b.actions), b.frames), kCheckFailed) << err();
        EXPECT_NE(err().find(b.says), std::string::npos) << err();
        EXPECT_NE(err().find("gatewalker: check failed in frame "), std::string::npos) << err();
    }
}

TEST_F(BotRun, UntouchedTheStagedSceneKeepsEveryRule) {
    EXPECT_EQ(run("--check", 200), 0) << err();
}

TEST_F(BotRun, ThePlayerPlaysAndItsKeptActionsReplayToTheSameEnd) {
    const std::string kept = (m_dir / "kept.json").string();
    const std::string dumps[] = {(m_dir / "played.jsonl").string(), (m_dir / "replayed.jsonl").string()};
    ASSERT_EQ(run("--bot --seed 7 --bot-script " + kept + " --dump " + dumps[0], 600), 0) << err();
    const json actions = json::parse(readText(kept));
    ASSERT_TRUE(actions.is_array());
    int pointers = 0;
    for (const json& a : actions)
        pointers += a["do"] == "pointer";
    EXPECT_GT(pointers, 100) << "600 frames of play are mostly touches";
    fs::remove_all(m_dir / "settings");
    ASSERT_EQ(run("--seed 7 --check --script " + kept + " --dump " + dumps[1], 600), 0) << err();
    const auto played = readDump(dumps[0]), replayed = readDump(dumps[1]);
    ASSERT_EQ(played.size(), 1u);
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_EQ(played[0]["objects"], replayed[0]["objects"]);
    // It moved, looked about and shot.
    const json* start = nullptr;
    for (const auto& o : played[0]["objects"])
        if (o["path"] == "Player") start = &o;
    ASSERT_TRUE(start);
    EXPECT_GT(std::abs((*start)["position"][0].get<double>()) +
                  std::abs((*start)["position"][2].get<double>() + 2),
              0.5);
}

TEST_F(BotRun, TwoSeedsPlayDifferently) {
    const std::string kept[] = {(m_dir / "a.json").string(), (m_dir / "b.json").string()};
    ASSERT_EQ(run("--bot --seed 1 --bot-script " + kept[0], 200), 0) << err();
    ASSERT_EQ(run("--bot --seed 2 --bot-script " + kept[1], 200), 0) << err();
    EXPECT_NE(readText(kept[0]), readText(kept[1]));
}

// Kept from the random player: standing on the back of a cube and grabbing it lifted the player with it,
// the held cube following the view and the player riding it faster and faster into the floor and
// through the start room's corner. The cube under the player's feet stays where it is.
TEST_F(BotRun, TheCubeUnderfootIsNotGrabbed) {
    const std::string dump = (m_dir / "dump.jsonl").string();
    ASSERT_EQ(run("--check --script " + source("tests/scenarios/bot/grab_underfoot.script.json") +
                      " --dump " + dump,
                  260, "assets/scenes/Level1Scene.json"),
              0)
        << err();
    const auto lines = readDump(dump);
    ASSERT_GE(lines.size(), 3u);
    for (const json& line : lines) {
        const json* cube = object(line, "Cube");
        ASSERT_TRUE(cube);
        EXPECT_EQ((*cube)["layer"], 13) << "frame " << line["frame"] << ": never held";
        EXPECT_NEAR((*cube)["position"][2].get<double>(), -2.0, 0.05) << "frame " << line["frame"];
    }
    // Stepping off it sideways the player walks at walking pace.
    const json* before = object(lines[1], "Player");
    const json* after = object(lines[2], "Player");
    ASSERT_TRUE(before && after);
    const double moved =
        std::abs((*after)["position"][0].get<double>() - (*before)["position"][0].get<double>());
    EXPECT_LT(moved, 5.0 * 3.2) << "3.2 s at no more than 5 m/s";
}

// The same ride once the cube is held: looking steeply down, the hold point lies under the player's feet
// and the cube carried them backwards at 10 m/s while they walked forwards, into the floor. The held cube
// is kept out of the player's capsule, ahead of their feet: the player walks on at walking pace, never
// lifted onto it (and landing on it would let it go).
TEST_F(BotRun, LookingDownTheHeldCubeStaysAheadOfTheFeet) {
    const std::string dump = (m_dir / "dump.jsonl").string();
    json actions = json::parse(readText(source("tests/scenarios/bot/held_underfoot.script.json")));
    for (int f = 42; f <= 118; f += 4)
        actions.push_back({{"frame", f}, {"do", "dump"}});
    ASSERT_EQ(
        run("--check --script " + script(actions) + " --dump " + dump, 120, "assets/scenes/Level1Scene.json"),
        0)
        << err();
    const auto lines = readDump(dump);
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(component(lines[0], "Player", "Player")["objectgrabbed"]["path"], "Cube") << "held at first";
    const json *first = nullptr, *last = nullptr;
    for (const json& line : lines) {
        const json* player = object(line, "Player");
        const json* cube = object(line, "Cube");
        ASSERT_TRUE(player && cube);
        const int frame = line["frame"];
        const auto& p = (*player)["position"];
        const auto& c = (*cube)["position"];
        if (frame < 55) continue; // still landing from where it was put
        if (frame > 100) break;   // walked into the pit ahead
        if (!first) first = &line;
        last = &line;
        EXPECT_LT(p[1].get<double>(), 0.97) << "frame " << frame << ": lifted onto the cube";
        if (!component(line, "Player", "Player")["objectgrabbed"].is_null()) {
            // Capsule radius 0.4 and the cube's half size 0.4: its centre stays beyond both.
            const double dx = c[0].get<double>() - p[0].get<double>();
            const double dz = c[2].get<double>() - p[2].get<double>();
            EXPECT_GT(std::sqrt(dx * dx + dz * dz), 0.8)
                << "frame " << frame << ": the held cube is in the player";
        }
    }
    // W held from frame 45: forwards (+z) at walking pace, neither stopped by the cube nor carried.
    ASSERT_TRUE(first && last);
    const double seconds = ((*last)["frame"].get<int>() - (*first)["frame"].get<int>()) * 0.02;
    const double walked = (*object(*last, "Player"))["position"][2].get<double>() -
                          (*object(*first, "Player"))["position"][2].get<double>();
    EXPECT_GT(walked, 2.0 * seconds);
    EXPECT_LT(walked, 5.0 * seconds + 0.1);
}

json gameCall(int frame, const char* method) {
    return {{"frame", frame},   {"do", "call"},         {"object", "GameCanvas"}, {"component", "GameCanvas"},
            {"method", method}, {"args", json::array()}};
}
constexpr auto key = scenario::keyAt;

// A held cube is a box turned with the view: its edges and corners reached past the ball swept ahead of
// it, into a floor looked at slantwise, a wall turned to or walked along, a corner, the dispenser's glass
// and doors (the kept solutions grab cubes there). Whatever way the view turns, the checks hold and the
// cube is still held at the end.
TEST_F(BotRun, AHeldCubeTurnedAnyWayNeverSinksIntoWhatItMeets) {
    struct Turn {
        float pitch[2], yaw[2]; // camera angles at the first and last frame of the turn
    };
    struct Case {
        const char* name;
        const char* scene;
        json stand; // where the player is put after the grab (null: where the script left them)
        Turn turn;
        bool walk;                  // W held through the turn
        const char* kept = nullptr; // a kept solution whose first frames do the grab
        int keptFrames = 0;
    };
    const char* level1 = "assets/scenes/Level1Scene.json";
    const Case cases[] = {
        {"the floor, looked at slantwise", level1, {3, 0.95, -3}, {{30, 80}, {0, 40}}, false},
        {"a wall turned to and walked along", level1, {5.0, 0.95, -2}, {{0, 10}, {20, 160}}, true},
        {"a corner, looking down into it", level1, {5.1, 0.95, -5.1}, {{20, 60}, {100, 190}}, true},
        {"the dispenser, grabbed from it",
         "Level5Scene",
         nullptr,
         {{0, 0}, {0, 0}},
         false,
         "tests/scenarios/levels/level5.solution.json",
         300},
    };
    constexpr int kTurnFrames = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json actions = json::array();
        int from = 10;
        if (c.kept) {
            for (const json& a : json::parse(readText(source(c.kept))))
                if (a["frame"].get<int>() < c.keptFrames && a["do"] != "screenshot" && a["do"] != "dump")
                    actions.push_back(a);
            from = c.keptFrames;
        } else {
            actions.push_back(setField(1, "Player", "Transform", "position", {3, 0.95, -3}));
            actions.push_back(setField(1, "Player/Main Camera", "Transform", "localEulerAngles", {30, 0, 0}));
            actions.push_back(gameCall(4, "Grab"));
            actions.push_back(setField(6, "Player", "Transform", "position", c.stand));
            for (int i = 0; i <= kTurnFrames; ++i) {
                const float t = static_cast<float>(i) / kTurnFrames;
                const float pitch = c.turn.pitch[0] + t * (c.turn.pitch[1] - c.turn.pitch[0]);
                const float yaw = c.turn.yaw[0] + t * (c.turn.yaw[1] - c.turn.yaw[0]);
                actions.push_back(setField(from + i, "Player/Main Camera", "Transform", "localEulerAngles",
                                           {pitch, yaw, 0}));
            }
            if (c.walk) {
                actions.push_back(key(from, "w", true));
                actions.push_back(key(from + kTurnFrames, "w", false));
            }
            from += kTurnFrames;
        }
        actions.push_back({{"frame", from + 20}, {"do", "dump"}});
        const std::string dump = (m_dir / "held.jsonl").string();
        fs::remove(dump);
        const std::string scene = c.kept ? std::string(c.scene) : source(c.scene);
        const std::string args = "--headless --size 480x270 --dt 0.02 --seed 3 --frames " +
                                 std::to_string(from + 21) + " --scene " + scene + " --settings-dir " +
                                 (m_dir / "settings").string() + " --check --script " + script(actions) +
                                 " --dump " + dump;
        fs::remove_all(m_dir / "settings");
        const int status = runGame(args, m_dir / "err.txt");
        EXPECT_EQ(status, 0) << err();
        if (status != 0) continue;
        const auto lines = readDump(dump);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(component(lines.front(), "Player", "Player")["objectgrabbed"]["path"], "Cube")
            << "still held";
    }
}

// Let go at hand height a little turned, a cube lands on an edge at 5 to 6 m/s and sank 5 to 8 cm into the
// floor for five frames and more while the solver pushed it out a fifth a step.
TEST_F(BotRun, ACubeDroppedFromHandHeightIsSoonOutOfTheFloor) {
    struct Drop {
        float height;
        json angles;
    };
    const Drop drops[] = {{1.8f, {3, 10, 2}}, {1.9f, {3, 10, 2}}, {2.0f, {3, 10, 2}}, {1.9f, {2, 5, 1}}};
    for (const Drop& d : drops) {
        SCOPED_TRACE("from " + std::to_string(d.height) + " m, turned " + d.angles.dump());
        const json actions = {setField(20, "Cube", "Transform", "position", {2, d.height, 0}),
                              setField(20, "Cube", "Transform", "eulerAngles", d.angles)};
        EXPECT_EQ(run("--check --script " + script(actions), 100), 0) << err();
    }
}

// Struck by a portal shot, a cube flew off at 8 to 22 m/s spinning at up to 20 rad/s. Its corners went
// 10 to 20 cm into the wall it met within one step, past where its sweep stops it or below the speed it is
// swept at, and stayed deeper than 5 cm for five frames and more. Thrown so at the fixture's east wall
// (x = 5), it is soon out of it.
TEST_F(BotRun, ACubeKnockedFastAndSpinningIntoAWallIsSoonOutOfIt) {
    struct Throw {
        const char* name;
        double x;     // where it starts, on the floor
        double yaw;   // degrees
        double speed; // m/s, straight at the wall
        json spin;    // rad/s
        int frames;
    };
    const Throw throws[] = {
        {"8 m/s turning about the vertical", 3.4, 0, 8, {0, 10, 0}, 40},
        {"8 m/s turning the other way", 3.4, 0, 8, {0, -10, 0}, 40},
        {"22 m/s tumbling, turned 20 degrees", 0, 20, 22, {0, 0, 12}, 50},
        {"22 m/s tumbling, turned 45 degrees", 0, 45, 22, {0, 0, 12}, 50},
        {"22 m/s spinning about all three axes", 0, 0, 22, {6, 6, 6}, 50},
    };
    for (const Throw& t : throws) {
        SCOPED_TRACE(t.name);
        const json actions = {setField(5, "Cube", "Transform", "position", {t.x, 0.42, 0}),
                              setField(5, "Cube", "Transform", "eulerAngles", {0, t.yaw, 0}),
                              setField(5, "Cube", "RigidBody", "velocity", {t.speed, 0, 0}),
                              setField(5, "Cube", "RigidBody", "angularVelocity", t.spin)};
        EXPECT_EQ(run("--check --script " + script(actions), t.frames), 0) << err();
    }
}

// Kept from the random player: a portal shot struck the resting cube and sent it across the room at
// 14 m/s, 28 cm a step, into the pit's far trim, a box thinner than the cube. It went in past the trim's
// middle and slid down the pit still sunk into it. A cube that fast is swept: it stops at the trim.
TEST_F(BotRun, ACubeKnockedAcrossTheRoomStopsAtTheTrimItMeets) {
    const std::string dump = (m_dir / "dump.jsonl").string();
    ASSERT_EQ(run("--check --script " + source("tests/scenarios/bot/shot_cube_into_trim.script.json") +
                      " --dump " + dump,
                  800, "assets/scenes/Level1Scene.json"),
              0)
        << err();
    const auto lines = readDump(dump);
    ASSERT_GE(lines.size(), 1u);
    const json* cube = object(lines[0], "Cube");
    ASSERT_TRUE(cube);
    const auto v = (*cube)["components"]["RigidBody"]["velocity"].get<std::vector<double>>();
    EXPECT_GT(std::hypot(v[0], v[1], v[2]), 10.0) << "the shot still knocks the cube fast";
}

} // namespace
