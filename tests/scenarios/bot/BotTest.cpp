// The random player's checks, each shown to fail on a small staged scene (tests/scenarios/bot/
// referee.scene.json) with the runner's exit status and one line naming what broke; then the player
// itself: it plays, and its kept actions replay to the same end.
#include "ScenarioRun.h"

#include <unistd.h>

#include <string>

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
// and the cube carried them backwards at 10 m/s while they walked forwards, into the floor. Landing on
// the held cube lets it go; the player walks on at walking pace.
TEST_F(BotRun, LandingOnTheHeldCubeLetsItGo) {
    const std::string dump = (m_dir / "dump.jsonl").string();
    ASSERT_EQ(run("--check --script " + source("tests/scenarios/bot/held_underfoot.script.json") +
                      " --dump " + dump,
                  120, "assets/scenes/Level1Scene.json"),
              0)
        << err();
    const auto lines = readDump(dump);
    ASSERT_EQ(lines.size(), 4u);
    const json held = component(lines[0], "Player", "Player")["objectgrabbed"];
    EXPECT_EQ(held["path"], "Cube") << "held at first";
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(component(lines[i], "Player", "Player")["objectgrabbed"].is_null())
            << "frame " << lines[i]["frame"];
        EXPECT_EQ((*object(lines[i], "Cube"))["layer"], 13);
    }
    // W held from frame 45: forwards (+z) at no more than walking pace.
    const double z0 = (*object(lines[1], "Player"))["position"][2].get<double>();
    const double z1 = (*object(lines[2], "Player"))["position"][2].get<double>();
    EXPECT_GT(z1, z0);
    EXPECT_LT(z1 - z0, 5.0 * 1.2 + 0.1);
}

} // namespace
