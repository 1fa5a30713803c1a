// What the random player found at the edges of the levels, staged as small scripts and replayed with its
// checks on (--check): portals shot where their opening would reach past the wall, and the crossings out
// of them.
#include "ScenarioRun.h"

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

using nlohmann::json;
using namespace scenario;

namespace {

class BotFinding : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir =
            fs::path(::testing::TempDir()) /
            ("gw_finding_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }

    /// Plays `scene` with `actions` for `frames` frames, the random player's checks on; the dump lines, or
    /// none when the run failed (the failure names its stderr).
    std::vector<json> play(const std::string& tag, const std::string& scene, const json& actions,
                           int frames) {
        const fs::path script = m_dir / (tag + ".script.json"), dump = m_dir / (tag + ".jsonl"),
                       err = m_dir / (tag + ".err");
        std::ofstream(script) << actions.dump(1);
        const int status =
            runGame("--headless --size 320x180 --dt 0.02 --check --frames " + std::to_string(frames) +
                        " --scene " + scene + " --script " + script.string() + " --dump " + dump.string() +
                        " --settings-dir " + (m_dir / (tag + "_settings")).string(),
                    err);
        EXPECT_EQ(status, 0) << tag << ": " << readText(err);
        return status == 0 ? readDump(dump) : std::vector<json>{};
    }

    fs::path m_dir;
};

constexpr auto set = scenario::setAt;
using scenario::callAt;
json dumpAt(int frame) {
    return {{"frame", frame}, {"do", "dump"}};
}

/// Stands the player at `stand` with the camera turned to look at `target` (camera 0.7 m above the
/// player's middle).
void aimAt(json& script, int frame, const std::vector<double>& stand, const std::vector<double>& target) {
    const double dx = target[0] - stand[0], dy = target[1] - (stand[1] + 0.7), dz = target[2] - stand[2];
    const double yaw = std::atan2(dx, dz) * 180.0 / M_PI;
    const double pitch = -std::atan2(dy, std::hypot(dx, dz)) * 180.0 / M_PI;
    script.push_back(set(frame, "Player", "Transform", "position", stand));
    script.push_back(set(frame, "Player/Main Camera", "Transform", "localEulerAngles", {pitch, yaw, 0}));
}

std::vector<double> position(const json& line, const std::string& path) {
    const json* o = object(line, path);
    if (!o) {
        ADD_FAILURE() << "no '" << path << "' at frame " << line["frame"];
        return {0, 0, 0};
    }
    return (*o)["position"].get<std::vector<double>>();
}

const json* playerOf(const json& line) {
    for (const auto& o : line["objects"])
        if (o["tag"] == "Player" && o["path"].get<std::string>().rfind("Player", 0) == 0) return &o;
    return nullptr;
}

// Half the opening: 0.75 m wide, 1.125 m high.
constexpr double kHalfWidth = 0.75, kHalfHeight = 1.125;

// Level 1's switch-room west wall takes portals on its face x = -6, from the floor (y = 0) to y = 6 and
// from the pit's plain wall (z = 8) to z = 20. Shot near an edge, the portal moves onto the wall until
// its whole opening is on it; shot where it fits, it opens where the shot met the wall.
TEST_F(BotFinding, APortalShotNearAWallsEdgeOpensWhollyOnTheWall) {
    struct Case {
        const char* name;
        std::vector<double> target; // where the crosshair meets the wall
        bool moves;                 // the opening would reach past an edge there
    };
    const Case cases[] = {
        {"low_by_the_floor", {-6, 0.3, 12}, true},   {"low_in_the_corner_by_the_pit", {-6, 0.2, 8.3}, true},
        {"by_the_plain_wall", {-6, 2.5, 8.2}, true}, {"high_under_the_plain_wall_above", {-6, 5.8, 14}, true},
        {"in_the_middle", {-6, 2.6, 13}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        aimAt(script, 1, {-2.5, 0.95, 14}, c.target);
        script.push_back(callAt(5, "GameCanvas", "GameCanvas", "ShootPortal", {0}));
        script.push_back(dumpAt(60));
        const auto lines = play(c.name, "Level1Scene", script, 61);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_TRUE(component(lines[0], "Portals/Portal1/Portal1Surface", "PortalManager")["tarnickputted"])
            << "placed";
        const auto p = position(lines[0], "Portals/Portal1");
        EXPECT_NEAR(p[0], -5.9, 0.01) << "0.1 m out of the wall";
        EXPECT_GE(p[1] - kHalfHeight, -0.005) << "the opening's bottom is on the wall, not in the floor";
        EXPECT_LE(p[1] + kHalfHeight, 6.005) << "its top too";
        EXPECT_GE(p[2] - kHalfWidth, 7.995) << "its side is on the wall, not on the pit's plain wall";
        const double off = std::hypot(p[1] - c.target[1], p[2] - c.target[2]);
        if (c.moves)
            EXPECT_LT(off, 1.3) << "moved only as far as it had to";
        else
            EXPECT_LT(off, 0.1) << "opened where the shot met the wall";
    }
}

// The player walks into a portal set high on the start room's west wall, its partner shot low on the
// switch room's. Shot where it was, the partner's opening reached into the floor and the player came out
// under it and fell out of the level; it comes out standing on the switch room's floor.
TEST_F(BotFinding, OutOfAPortalShotLowThePlayerComesOutStandingOnTheFloor) {
    json script = json::array();
    aimAt(script, 1, {-2.5, 0.95, 11}, {-6, 0.2, 11});
    script.push_back(callAt(5, "GameCanvas", "GameCanvas", "ShootPortal", {0}));
    script.push_back(set(30, "Portals/Portal2", "Transform", "position", {-5.9, 1.7, -3.35}));
    script.push_back(set(30, "Portals/Portal2", "Transform", "localEulerAngles", {0, 270, 0}));
    script.push_back(callAt(30, "Portals/Portal2", "Portal", "StartScale"));
    script.push_back(set(31, "Player", "Transform", "position", {-3.5, 0.95, -3.35}));
    script.push_back(set(31, "Player/Main Camera", "Transform", "localEulerAngles", {0, 270, 0}));
    script.push_back({{"frame", 32}, {"do", "key"}, {"key", "w"}, {"state", "down"}});
    script.push_back({{"frame", 90}, {"do", "key"}, {"key", "w"}, {"state", "up"}});
    for (int f = 32; f <= 200; ++f)
        script.push_back(dumpAt(f));
    const auto lines = play("crossing", "Level1Scene", script, 201);
    ASSERT_FALSE(lines.empty());
    bool crossed = false;
    for (const json& line : lines) {
        const json* player = playerOf(line);
        ASSERT_TRUE(player) << "frame " << line["frame"];
        const auto p = (*player)["position"].get<std::vector<double>>();
        if (p[2] < 5.0) continue;
        crossed = true;
        // Standing, the player's middle is 0.94 m above the floor; never lower, never in it.
        EXPECT_GT(p[1], 0.9) << "in the floor at frame " << line["frame"] << ": " << p[0] << ", " << p[1]
                             << ", " << p[2];
    }
    EXPECT_TRUE(crossed) << "the player never came out in the switch room";
}

// A placeable surface smaller than the opening takes no portal: a 1 m wide strip on the thin-wall room's
// west side, shot at its middle.
TEST_F(BotFinding, ASurfaceTooSmallForTheOpeningTakesNoPortal) {
    json scene = json::parse(readText(source("tests/scenes/offpath/ThinWall.json")));
    scene["objects"].push_back(
        {{"name", "PlaceableStrip"},
         {"layer", 8},
         {"position", {-9.9, 2, -4}},
         {"scale", {0.2, 4, 1}},
         {"components",
          {{{"type", "MeshFilter"}, {"mesh", "builtin:cube"}},
           {{"type", "MeshRenderer"}, {"materials", {"materials/WallsPlaceable.json"}}},
           {{"type", "BoxCollider"}}}}});
    const fs::path file = m_dir / "Strip.json";
    std::ofstream(file) << scene.dump(1);
    json script = json::array();
    aimAt(script, 1, {-5, 0.95, -4}, {-9.8, 2, -4});
    script.push_back(callAt(5, "GameCanvas", "GameCanvas", "ShootPortal", {0}));
    // The same shot at the east wall, wide enough, does open it.
    aimAt(script, 40, {5, 0.95, -4}, {9.8, 2, -4});
    script.push_back(dumpAt(40));
    script.push_back(callAt(45, "GameCanvas", "GameCanvas", "ShootPortal", {0}));
    script.push_back(dumpAt(80));
    const auto lines = play("strip", file.string(), script, 81);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(component(lines[0], "Portals/Portal1/Portal1Surface", "PortalManager")["tarnickputted"])
        << "no portal on the strip";
    EXPECT_LT(position(lines[0], "Portals/Portal1")[1], -100.0) << "still out of the level";
    EXPECT_TRUE(component(lines[1], "Portals/Portal1/Portal1Surface", "PortalManager")["tarnickputted"]);
    EXPECT_NEAR(position(lines[1], "Portals/Portal1")[0], 9.7, 0.01);
}

// Kept from the random player: the pair side by side on the start room's west wall, 1.6 m apart, the
// player walking along the wall through the edge of the first and, turning, into the second at its side
// nearest the first. Its clone came out of the first between the two and touched the second's volume;
// that halted the crossing, the clone stayed where it was first put, behind the first's wall, and the
// player was handed over to it and fell out of the level. It comes out of the first into the room.
TEST_F(BotFinding, ThroughAPairSideBySideThePlayerComesOutIntoTheRoom) {
    json script = json::parse(readText(source("tests/scenarios/bot/side_by_side.script.json")));
    for (int f = 60; f <= 120; ++f)
        script.push_back(dumpAt(f));
    const auto lines = play("side_by_side", "Level1Scene", script, 121);
    ASSERT_FALSE(lines.empty());
    bool tracked = false;
    for (const json& line : lines) {
        const json* player = playerOf(line);
        ASSERT_TRUE(player) << "frame " << line["frame"];
        tracked = tracked || (*player)["layer"] == 16;
    }
    EXPECT_TRUE(tracked) << "the player never went into the second portal";
    const auto end = (*playerOf(lines.back()))["position"].get<std::vector<double>>();
    EXPECT_GT(end[0], -5.6) << "in the room, out of the wall: " << end[0] << ", " << end[1] << ", " << end[2];
    EXPECT_LT(end[2], -2.0) << "out of the first portal";
    EXPECT_NEAR(end[1], 0.94, 0.05) << "standing on the floor";
}

// Kept from the random player: on level 3's lower floor the player stands on the first portal, set in
// the drop pad, and sinks into it; before it is through, the second portal is shot onto the pad beside the
// first and the two remove each other. It was left 0.8 m inside the pad, sinking on; it is put back on it.
TEST_F(BotFinding, APairRemovedUnderThePlayerLeavesItOnTheFloor) {
    json script = json::parse(readText(source("tests/scenarios/bot/pair_removed_underfoot.script.json")));
    for (int f = 10; f <= 80; f += 2)
        script.push_back(dumpAt(f));
    const auto lines = play("pair_removed", "Level3Scene", script, 81);
    ASSERT_FALSE(lines.empty());
    int sinking = 0;
    for (const json& line : lines) {
        const json* player = playerOf(line);
        ASSERT_TRUE(player) << "frame " << line["frame"];
        const double y = (*player)["position"][1].get<double>();
        if (line["frame"] < 18) {
            sinking += y < -1.5;
            continue;
        }
        // The pad's top is at y = -2: standing, the player's middle is 0.94 m above it.
        EXPECT_GT(y, -1.1) << "in the pad at frame " << line["frame"];
    }
    EXPECT_GT(sinking, 0) << "the player was sinking into the first portal when the second came";
    EXPECT_NEAR((*playerOf(lines.back()))["position"][1].get<double>(), -1.06, 0.02);
    EXPECT_EQ((*playerOf(lines.back()))["layer"], 0);
}

// Kept from the random player: on level 6, a shot from the floor by the east wall up at the top of the
// pillar's placeable face, past the edge of the catch ledge in front of it. Nudged down off the face's top
// edge, the portal went behind the ledge, out of the shooter's sight. It opens only where it is seen, or
// not at all.
TEST_F(BotFinding, ANudgedPortalStaysInSightOfItsShot) {
    json script = json::array();
    script.push_back(set(5, "Player", "Transform", "position", {7.53, 1.65, -1.66}));
    script.push_back(set(5, "Player/Main Camera", "Transform", "localEulerAngles", {-34.59, -20.44, 0}));
    script.push_back(callAt(5, "GameCanvas", "GameCanvas", "ShootPortal", {1}));
    script.push_back(dumpAt(60));
    // The check of every frame names a portal that landed out of its shot's sight.
    const auto lines = play("pillar_top", "Level6Scene", script, 61);
    ASSERT_EQ(lines.size(), 2u);
}

// The crossing room: the first portal on the north wall (plane z = 9.8), its partner on the west wall
// (plane x = -9.8). The player carries the 0.5 m cube north into the first and stops with it straddling
// the plane, just past it or wholly through, and lets go; or walks on through with it. Held on the held
// layer while it straddled, the cube was inside the wall behind the opening; carried on wholly through
// ahead of the player, it was handed over and pulled straight back behind the wall, out of the room, and
// let go there it fell out of the level. It goes through once and ends in the room. With a block standing
// just in front of the partner it has no room to come out: it stays held half through, out of the block.
TEST_F(BotFinding, ACubeCarriedIntoAPortalComesOutOfThePartnerOnce) {
    const std::string room = source("tests/scenes/CrossingRoom.json");
    json blockedRoom = json::parse(readText(room));
    blockedRoom["objects"].push_back({{"name", "Block"},
                                      {"position", {-9.3, 1.2, 0}},
                                      {"scale", {0.4, 2.4, 2.4}},
                                      {"components",
                                       {{{"type", "MeshFilter"}, {"mesh", "builtin:cube"}},
                                        {{"type", "MeshRenderer"}, {"materials", {"materials/Default.json"}}},
                                        {{"type", "BoxCollider"}}}}});
    const fs::path blocked = m_dir / "Blocked.json";
    std::ofstream(blocked) << blockedRoom.dump(1);
    struct Case {
        const char* name;
        int stop; // W up (the cube's centre 1.5 m ahead of the camera: z 9.6 at frame 28, 10.2 at 34)
        bool letGo;
        bool blocked;
    };
    const Case cases[] = {{"let_go_straddling", 28, true, false},
                          {"let_go_past_the_plane", 31, true, false},
                          {"let_go_wholly_through", 34, true, false},
                          {"carried_through", 80, false, false},
                          {"carried_into_a_blocked_partner", 80, false, true}};
    constexpr int kFrames = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        script.push_back(set(0, "Cube", "Transform", "localPosition", {0, 0.25, 7.6}));
        script.push_back(set(1, "Player/Main Camera", "Transform", "localEulerAngles", {45, 0, 0}));
        script.push_back(callAt(4, "GameCanvas", "GameCanvas", "Grab"));
        script.push_back(set(6, "Player/Main Camera", "Transform", "localEulerAngles", {0, 0, 0}));
        script.push_back(set(6, "Player", "Transform", "position", {0, 0.95, 6.8}));
        script.push_back(scenario::keyAt(8, "w", true));
        script.push_back(scenario::keyAt(c.stop, "w", false));
        if (c.letGo) script.push_back(callAt(c.stop + 3, "GameCanvas", "GameCanvas", "Grab"));
        for (int f = 8; f < kFrames; ++f)
            script.push_back(dumpAt(f));
        // The check of every frame names a cube sunk into the wall or gone from the level.
        const auto lines = play(c.name, c.blocked ? blocked.string() : room, script, kFrames);
        if (lines.empty()) continue; // the failure names the run's stderr
        const json id = (*object(lines[0], "Cube"))["id"];
        auto cubeAt = [&](const json& line) {
            for (const auto& o : line["objects"])
                if (o["id"] == id) return o["position"].get<std::vector<double>>();
            ADD_FAILURE() << "no cube at frame " << line["frame"];
            return std::vector<double>{0, 0, 0};
        };
        int jumps = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto a = cubeAt(lines[i - 1]), b = cubeAt(lines[i]);
            jumps += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]) > 1.0;
        }
        EXPECT_LE(jumps, c.blocked ? 0 : 1) << "frames in which the cube jumped more than 1 m";
        const auto end = cubeAt(lines.back());
        const json* player = playerOf(lines.back());
        ASSERT_TRUE(player);
        const json& grabbed = (*player)["components"]["Player"]["objectgrabbed"];
        if (c.blocked) {
            EXPECT_NEAR(end[2], 9.8, 0.35) << "half through the first portal";
            // Renamed while it straddles.
            EXPECT_EQ(grabbed.value("path", std::string()).rfind("Cube", 0), 0u) << grabbed;
            continue;
        }
        EXPECT_TRUE(end[0] > -9.8 && end[0] < 9.9 && end[2] > -9.9 && end[2] < 9.8)
            << "in the room: " << end[0] << ", " << end[1] << ", " << end[2];
        if (c.letGo) {
            EXPECT_NEAR(end[1], 0.25, 0.02) << "on the floor";
            EXPECT_TRUE(grabbed.is_null()) << grabbed;
        } else {
            EXPECT_EQ(jumps, 1) << "through the portal with the player";
            EXPECT_EQ(grabbed["path"], "Cube");
            const auto at = (*player)["position"].get<std::vector<double>>();
            EXPECT_LT(std::hypot(end[0] - at[0], end[2] - at[2]), 2.5) << "in front of the player";
        }
    }
}

// Kept from the random player: on level 1 the second portal on the start room's west wall, its partner
// high on the switch room's, by the door. Carried in off the middle of the opening, the cube came out of
// the partner into the door's lintel and was held there, 0.2 m inside it. It is held beside it instead.
TEST_F(BotFinding, ACubeCarriedOutOfAPortalByTheDoorStaysOutOfItsLintel) {
    const double z = -3.3; // 0.63 m off the middle
    json script = json::array();
    script.push_back(set(0, "Cube", "Transform", "position", {-3.8, 0.4, z}));
    script.push_back(set(1, "Player", "Transform", "position", {-3.0, 0.95, z}));
    script.push_back(set(1, "Player/Main Camera", "Transform", "localEulerAngles", {45, 270, 0}));
    for (const auto& [portal, at] : {std::pair{"Portals/Portal1", std::vector<double>{-5.9, 4.84, 18.9}},
                                     std::pair{"Portals/Portal2", std::vector<double>{-5.9, 1.21, -2.67}}}) {
        script.push_back(set(2, portal, "Transform", "position", at));
        script.push_back(set(2, portal, "Transform", "localEulerAngles", {0, 270, 0}));
        script.push_back(callAt(2, portal, "Portal", "StartScale"));
    }
    script.push_back(callAt(4, "GameCanvas", "GameCanvas", "Grab"));
    script.push_back(set(6, "Player/Main Camera", "Transform", "localEulerAngles", {0, 270, 0}));
    script.push_back(scenario::keyAt(8, "w", true));
    script.push_back(scenario::keyAt(80, "w", false));
    script.push_back(dumpAt(100));
    // The check of every frame names a cube held in the lintel.
    const auto lines = play("lintel", "Level1Scene", script, 101);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(position(lines.front(), "Cube")[2], 15.0) << "carried into the switch room";
    EXPECT_EQ(component(lines.front(), "Player", "Player")["objectgrabbed"]["path"], "Cube");
}

} // namespace

namespace {

// Each level's kept solution, replayed as the level tests play it, keeps every rule the random player's
// checks hold. Level 1's carries the cube through a portal: held on the held layer, it was inside the wall
// behind the opening for five frames. Level 7's sends a cube through a portal at 5.5 m/s onto the thin
// catch ledge by the pillar, where it sank 9 cm for five frames.
struct KeptSolution {
    int level;
    int frames;
};

class KeptSolutionTest : public ::testing::TestWithParam<KeptSolution> {};

TEST_P(KeptSolutionTest, KeepsEveryRule) {
    const KeptSolution k = GetParam();
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("gw_kept_" + std::to_string(k.level) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string text =
        readText(source("tests/scenarios/levels/level" + std::to_string(k.level) + ".solution.json"));
    for (std::size_t at; (at = text.find("SHOT_DIR")) != std::string::npos;)
        text.replace(at, 8, dir.string());
    std::ofstream(dir / "script.json") << text;
    const fs::path err = dir / "stderr.txt";
    const int status =
        runGame("--headless --size 480x270 --dt 0.02 --seed 3 --check --scene Level" +
                    std::to_string(k.level) + "Scene --frames " + std::to_string(k.frames) + " --script " +
                    (dir / "script.json").string() + " --settings-dir " + (dir / "settings").string(),
                err);
    EXPECT_EQ(status, 0) << readText(err);
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Levels, KeptSolutionTest,
                         ::testing::Values(KeptSolution{1, 1000}, KeptSolution{2, 700}, KeptSolution{3, 500},
                                           KeptSolution{4, 1000}, KeptSolution{5, 1100}, KeptSolution{6, 700},
                                           KeptSolution{7, 1700}),
                         [](const ::testing::TestParamInfo<KeptSolution>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// Kept from the random player: a portal opened on a wall over a cube resting against it beside the
// opening's middle. The opening's root widens from a tenth of its width, and the cube's clone at the
// partner stood up to ten times as far out, 4 m along the wall, outside the level. It stands mirrored
// through the pair from the first frame it is tracked, as it does once the portal is open.
TEST_F(BotFinding, ACloneMadeWhileItsPortalOpensStandsWhereTheOpenPortalPutsIt) {
    // The fixture's placeable north wall, face z = 5: the partner open at x = -3 first, then a portal at
    // x = 2.4 opened over the cube at x = 3.
    json script = json::array();
    auto open = [&](int frame, const char* portal, double x) {
        const std::string root = std::string("Portals/") + portal;
        script.push_back(set(frame, root, "Transform", "position", {x, 1.2, 4.9}));
        script.push_back(set(frame, root, "Transform", "localEulerAngles", {0, 0, 0}));
        script.push_back(callAt(frame, root, "Portal", "StartScale"));
    };
    open(5, "Portal1", -3.0);
    script.push_back(set(5, "Cube", "Transform", "position", {3.0, 0.4, 4.5}));
    open(40, "Portal2", 2.4);
    for (int f = 40; f <= 60; ++f)
        script.push_back(dumpAt(f));
    const auto lines = play("opening", source("tests/scenarios/bot/referee.scene.json"), script, 61);
    ASSERT_FALSE(lines.empty());
    int seen = 0;
    for (const json& line : lines) {
        const json* clone = object(line, "Portals/Portal1/Cube CloneTarnick");
        if (!clone) continue;
        ++seen;
        // 0.6 m right of Portal2's middle, looking into the wall: 0.6 m left of Portal1's, coming out.
        const auto p = (*clone)["position"].get<std::vector<double>>();
        EXPECT_NEAR(p[0], -3.6, 0.05) << "at frame " << line["frame"];
    }
    EXPECT_GT(seen, 5) << "the cube is tracked while the portal opens and after";
}

} // namespace
