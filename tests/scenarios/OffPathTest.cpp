// Levels played off their kept paths, as a new player would: the held cube pushed into walls, crossings
// between a wall and a floor, shots from inside a portal, cubes left straddling, the dispenser asked too
// often, a lift lowered onto the player, a rider backing into the lift's window, and a level file with a
// placeable wall on the wrong layer.
#include "ScenarioRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using scenario::source;

constexpr auto at = scenario::setAt;
using scenario::callAt;
constexpr auto key = scenario::keyAt;
void dumpEvery(json& script, int from, int to, int step = 1) {
    for (int f = from; f <= to; f += step)
        script.push_back({{"frame", f}, {"do", "dump"}});
}

/// Places a portal (1 or 2) at a world pose and opens it, as a shot would.
void placePortal(json& script, int frame, int portal, json position, json angles) {
    const std::string root = "Portals/Portal" + std::to_string(portal);
    script.push_back(at(frame, root, "Transform", "position", std::move(position)));
    script.push_back(at(frame, root, "Transform", "localEulerAngles", std::move(angles)));
    script.push_back(callAt(frame, root, "Portal", "StartScale"));
}

struct V3 {
    double x = 0, y = 0, z = 0;
    static V3 of(const json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }
    double distance(const V3& o) const {
        return std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) + (z - o.z) * (z - o.z));
    }
};
std::ostream& operator<<(std::ostream& os, const V3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

V3 positionOf(const json& line, const std::string& path) {
    const json* o = scenario::object(line, path);
    if (!o) {
        ADD_FAILURE() << "no '" << path << "' at frame " << line["frame"];
        return {};
    }
    return V3::of((*o)["position"]);
}

/// The object tagged "Player" (its path changes while a platform carries it).
const json* playerOf(const json& line) {
    for (const auto& o : line["objects"])
        if (o["tag"] == "Player") return &o;
    return nullptr;
}

/// Every dumped object whose name is `name`.
std::vector<const json*> named(const json& line, const std::string& name) {
    std::vector<const json*> out;
    for (const auto& o : line["objects"])
        if (o["name"] == name) out.push_back(&o);
    return out;
}

class OffPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_offpath_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }

    struct Run {
        int status = -1;
        std::vector<json> lines;
        std::string err;
    };

    /// Runs `scene` with `script` for `frames` frames at 50 frames a second, with `flags` added.
    Run run(const std::string& tag, const std::string& scene, const json& script, int frames,
            const std::string& flags = "") const {
        const fs::path scriptPath = m_dir / (tag + ".script.json");
        const fs::path dumpPath = m_dir / (tag + ".jsonl");
        const fs::path errPath = m_dir / (tag + ".err");
        std::ofstream(scriptPath) << script.dump(1);
        fs::remove(dumpPath);
        Run r;
        r.status = scenario::runGame("--headless --size 320x180 --scene " + scene + " --frames " +
                                         std::to_string(frames) + " --dt 0.02 --seed 5 --script " +
                                         scriptPath.string() + " --dump " + dumpPath.string() +
                                         " --settings-dir " + (m_dir / (tag + "_s")).string() + " " + flags,
                                     errPath);
        r.err = scenario::readText(errPath);
        if (fs::exists(dumpPath)) r.lines = scenario::readDump(dumpPath);
        return r;
    }

    /// As run, expecting a clean exit.
    std::vector<json> play(const std::string& tag, const std::string& scene, const json& script, int frames,
                           const std::string& flags = "") const {
        Run r = run(tag, scene, script, frames, flags);
        EXPECT_EQ(r.status, 0) << tag << ": the game run failed; its stderr:\n" << r.err;
        return r.lines;
    }

    fs::path m_dir;
};

} // namespace

namespace {

// Level 1's only cube, grabbed from beside it and carried into the east wall (inner face x = 6) or the
// south wall (inner face z = -6), then let go: it must stay in the room, where it can be fetched again.
TEST_F(OffPathTest, HeldCubeStaysOutOfWallsAndIsReleasedInTheRoom) {
    struct Case {
        const char* name;
        json stand; // where the player stands while holding
        json look;  // camera angles while holding
        bool walk;  // walk forwards into the wall while holding
    };
    const Case cases[] = {
        {"east_standing", {5.3, 0.95, -1}, {0, 90, 0}, false},
        {"east_walking", {4.0, 0.95, -1}, {0, 90, 0}, true},
        {"south_low", {0, 0.95, -5.3}, {30, 180, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        script.push_back(at(1, "Player", "Transform", "position", {3, 0.95, -3}));
        script.push_back(at(1, "Player/Main Camera", "Transform", "localEulerAngles", {30, 0, 0}));
        script.push_back(callAt(4, "GameCanvas", "GameCanvas", "Grab"));
        script.push_back(at(6, "Player", "Transform", "position", c.stand));
        script.push_back(at(6, "Player/Main Camera", "Transform", "localEulerAngles", c.look));
        if (c.walk) {
            script.push_back(key(7, "w", true));
            script.push_back(key(80, "w", false));
        }
        script.push_back(callAt(90, "GameCanvas", "GameCanvas", "Grab"));
        dumpEvery(script, 5, 300, 5);
        const auto lines = play(c.name, "Level1Scene", script, 300);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(scenario::component(lines.front(), "Player", "Player")["objectgrabbed"]["path"], "Cube")
            << "the grab took the cube";
        for (const json& line : lines) {
            const V3 p = positionOf(line, "Cube");
            // The cube's half size is 0.4; a few centimetres of contact are allowed.
            const bool clear = p.x < 6.0 - 0.4 + 0.03 && p.z > -6.0 + 0.4 - 0.03 && p.y > 0.0;
            if (!clear) {
                ADD_FAILURE() << "the cube is in a wall or fell out at frame " << line["frame"] << ": " << p;
                break;
            }
        }
        EXPECT_TRUE(scenario::component(lines.back(), "Player", "Player")["objectgrabbed"].is_null())
            << "let go";
    }
}

} // namespace

namespace {

// A cube that leaves the level, or falls where no one can fetch it, comes back: where the level placed
// it, or, made by the dispenser, as a fresh one from there.
TEST_F(OffPathTest, LostCubeComesBack) {
    struct Case {
        const char* name;
        const char* scene;
        int lose;   // frame at which the cube is thrown away
        json where; // where it is put
    };
    const Case cases[] = {
        {"beyond_the_east_wall", "Level1Scene", 5, {7.5, 0.4, -1}},
        {"into_the_pit", "Level1Scene", 5, {0, 0.5, 6}},
        {"under_the_level", "Level1Scene", 5, {3, -40, -1}},
        {"dispensed_beyond_a_wall", "Level2Scene", 150, {-9.5, 1, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        script.push_back(at(c.lose, "Cube", "Transform", "position", c.where));
        script.push_back({{"frame", c.lose - 1}, {"do", "dump"}});
        dumpEvery(script, c.lose + 50, c.lose + 350, 50);
        const auto lines = play(c.name, c.scene, script, c.lose + 351);
        ASSERT_GE(lines.size(), 2u);
        const V3 home = positionOf(lines.front(), "Cube");
        const json& last = lines.back();
        const auto cubes = named(last, "Cube");
        ASSERT_EQ(cubes.size(), 1u) << "one cube in the level";
        const V3 p = V3::of((*cubes.front())["position"]);
        EXPECT_NEAR(p.x, home.x, 0.05) << p;
        EXPECT_NEAR(p.y, home.y, 0.05) << p;
        EXPECT_NEAR(p.z, home.z, 0.05) << p;
    }
}

} // namespace

namespace {

// Level 1: the start room's west wall into the launch floor. Walking out of the floor portal must not
// leave the player where the floor portal catches it again: one hand-over, never one straight back,
// whether W is kept down or let go as the player comes out.
TEST_F(OffPathTest, WallIntoFloorPortalHandsOverOnce) {
    for (int release : {25, 30, 200}) {
        SCOPED_TRACE("W let go at frame " + std::to_string(release));
        json script = json::array();
        placePortal(script, 1, 1, {-5.9, 1.6, -1}, {0, 270, 0});
        // Its top faces the exit ledge: walking out, the player is stopped by the ledge block.
        placePortal(script, 1, 2, {0, 0.1, 29.5}, {90, 180, 0});
        script.push_back(at(2, "Player", "Transform", "position", {-4.3, 0.95, -1}));
        script.push_back(at(2, "Player/Main Camera", "Transform", "localEulerAngles", {0, 270, 0}));
        script.push_back(key(3, "w", true));
        script.push_back(key(release, "w", false));
        dumpEvery(script, 2, 250);
        const auto lines = play("release" + std::to_string(release), "Level1Scene", script, 251);
        ASSERT_FALSE(lines.empty());
        std::vector<int> jumps;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const V3 a = V3::of((*playerOf(lines[i - 1]))["position"]);
            const V3 b = V3::of((*playerOf(lines[i]))["position"]);
            if (a.distance(b) > 2.0) jumps.push_back(lines[i]["frame"]);
        }
        ASSERT_FALSE(jumps.empty()) << "the player never crossed";
        EXPECT_EQ(jumps.size(), 1u) << "hand-overs at frames " << json(jumps).dump();
        const V3 end = V3::of((*playerOf(lines.back()))["position"]);
        EXPECT_GT(end.z, 20.0) << "ends by the launch floor, not back in the start room: " << end;
        EXPECT_GT(end.y, 0.5) << "standing, not in the floor: " << end;
    }
}

} // namespace

namespace {

// A 0.2 m placeable wall at z = 6 (faces at 5.9 and 6.1). Shot from either side, from any distance,
// standing right against it included, the portal goes on the face the player looks at, 0.1 m out of it.
TEST_F(OffPathTest, AThinWallTakesThePortalOnTheFaceTheShotMet) {
    struct Case {
        const char* name;
        double z;   // where the player stands
        double yaw; // 0 looks north (+z), 180 south
    };
    const Case cases[] = {
        {"south_far", 3.0, 0},   {"south_against", 5.45, 0},   {"south_pressed", 5.5, 0},
        {"north_far", 9.0, 180}, {"north_against", 6.55, 180}, {"north_pressed", 6.5, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        script.push_back(at(1, "Player", "Transform", "position", {0, 0.95, c.z}));
        script.push_back(at(1, "Player/Main Camera", "Transform", "localEulerAngles", {0, c.yaw, 0}));
        script.push_back(callAt(5, "GameCanvas", "GameCanvas", "ShootPortal", {0}));
        script.push_back({{"frame", 4}, {"do", "dump"}});
        script.push_back({{"frame", 40}, {"do", "dump"}});
        const auto lines = play(c.name, source("tests/scenes/offpath/ThinWall.json"), script, 41);
        ASSERT_EQ(lines.size(), 3u);
        const V3 player = positionOf(lines[0], "Player");
        const bool south = c.yaw == 0;
        const V3 portal = positionOf(lines[1], "Portals/Portal1");
        EXPECT_TRUE(
            scenario::component(lines[1], "Portals/Portal1/Portal1Surface", "PortalManager")["tarnickputted"])
            << "placed";
        EXPECT_NEAR(portal.z, south ? 5.8 : 6.2, 0.02)
            << "on the " << (south ? "south" : "north") << " face, seen from " << player;
    }
}

} // namespace

namespace {

// The first portal on the thin wall's south face, the second on the east wall. Walking north into the
// first, looking a little down, the player shoots the second at each moment of the crossing: the shot
// never starts behind the wall, so the second portal never lands on the placeable floor behind it.
TEST_F(OffPathTest, AShotFromHalfThroughAPortalStartsOnTheCamerasSide) {
    for (int shot = 14; shot <= 26; shot += 2) {
        SCOPED_TRACE("shot at frame " + std::to_string(shot));
        json script = json::array();
        placePortal(script, 1, 1, {-2, 1.3, 5.8}, {0, 0, 0});
        placePortal(script, 1, 2, {9.7, 1.3, -4}, {0, 90, 0});
        script.push_back(at(1, "Player", "Transform", "position", {-2, 0.95, 4.4}));
        script.push_back(at(1, "Player/Main Camera", "Transform", "localEulerAngles", {25, 0, 0}));
        script.push_back(key(3, "w", true));
        script.push_back(callAt(shot, "GameCanvas", "GameCanvas", "ShootPortal", {1}));
        script.push_back({{"frame", shot + 40}, {"do", "dump"}});
        const auto lines = play("shot" + std::to_string(shot), source("tests/scenes/offpath/ThinWall.json"),
                                script, shot + 41);
        ASSERT_EQ(lines.size(), 2u);
        const V3 p = positionOf(lines[0], "Portals/Portal2");
        EXPECT_FALSE(p.z > 6.1 && p.x > -4.5 && p.x < 0.5 && p.y < 1.0)
            << "the second portal is on the floor behind the wall: " << p;
    }
}

} // namespace

namespace {

// The crossing room: the first portal on the north wall (plane z = 9.8), its partner on the west wall
// (plane x = -9.8). A 0.5 m cube slid into the first comes to rest with its middle just past the plane:
// it is handed over and must come to rest wholly out of the partner, not half through it; one that stops
// short stays on the room side. A held cube carried half through is not handed over while held.
TEST_F(OffPathTest, ACubeAtRestHalfThroughIsSettledOnOneSide) {
    const std::string room = source("tests/scenes/CrossingRoom.json");
    struct Case {
        const char* name;
        double start; // z of the cube when pushed north at 2 m/s
        bool crosses;
    };
    const Case cases[] = {{"short", 9.4, false}, {"just_past", 9.5, true}, {"further_past", 9.6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json script = json::array();
        script.push_back(at(0, "Cube", "Transform", "localPosition", {0, 0.25, c.start}));
        script.push_back(at(1, "Cube", "RigidBody", "velocity", {0, 0, 2.0}));
        script.push_back({{"frame", 1}, {"do", "dump"}});
        dumpEvery(script, 100, 150, 50);
        const auto lines = play(c.name, room, script, 151);
        ASSERT_EQ(lines.size(), 4u);
        // Renamed while it straddles: found by its id.
        const json id = (*scenario::object(lines[0], "Cube"))["id"];
        auto cube = [&](const json& line) -> const json& {
            for (const auto& o : line["objects"])
                if (o["id"] == id) return o;
            throw std::runtime_error("the cube is gone");
        };
        const V3 a = V3::of(cube(lines[2])["position"]), b = V3::of(cube(lines[3])["position"]);
        EXPECT_LT(a.distance(b), 1e-3) << "at rest: " << a << " then " << b;
        if (c.crosses) {
            EXPECT_GT(b.x, -9.8 + 0.25) << "wholly out of the partner: " << b;
            EXPECT_EQ(cube(lines[3])["layer"], 13) << "off the crossing layers";
        } else {
            EXPECT_LT(b.z, 9.8) << "still on the room side of the first portal: " << b;
        }
    }

    // Held, the cube is frozen where the player carries it: walking it half through the first portal and
    // standing still, it stays in front of the camera with one clone, never handed over while held.
    json script = json::array();
    script.push_back(at(0, "Cube", "Transform", "localPosition", {0, 0.25, 7.6}));
    script.push_back(at(1, "Player/Main Camera", "Transform", "localEulerAngles", {45, 0, 0}));
    script.push_back(callAt(4, "GameCanvas", "GameCanvas", "Grab"));
    script.push_back(at(6, "Player/Main Camera", "Transform", "localEulerAngles", {0, 0, 0}));
    script.push_back(at(6, "Player", "Transform", "position", {0, 0.95, 6.8}));
    script.push_back(key(8, "w", true));
    // Let go of W here, the player glides on until the cube's middle is 0.15 m past the plane.
    script.push_back(key(18, "w", false));
    dumpEvery(script, 5, 150);
    const auto lines = play("held", room, script, 151);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(scenario::component(lines.front(), "Player", "Player")["objectgrabbed"]["path"], "Cube");
    int away = 0;
    std::vector<long long> clones;
    for (const json& line : lines) {
        const json* held = nullptr;
        for (const auto& o : line["objects"]) {
            const std::string name = o["name"];
            if (o["tag"] != "Box") continue;
            if (name.find("CloneTarnick") != std::string::npos) {
                if (std::find(clones.begin(), clones.end(), o["id"].get<long long>()) == clones.end())
                    clones.push_back(o["id"]);
            } else {
                held = &o;
            }
        }
        ASSERT_NE(held, nullptr);
        if (V3::of((*held)["position"]).distance(V3::of((*playerOf(line))["position"])) > 2.5) ++away;
    }
    EXPECT_EQ(away, 0) << "frames in which the held cube was away from the player";
    EXPECT_LE(clones.size(), 1u) << "clones made again and again";
    for (const auto& o : lines.back()["objects"])
        if (o["tag"] == "Box" && o["name"].get<std::string>().find("CloneTarnick") == std::string::npos) {
            const V3 p = V3::of(o["position"]);
            EXPECT_TRUE(p.z > 9.8 - 0.25 && p.z < 9.8 + 0.25) << "half through the first portal: " << p;
        }
}

} // namespace

namespace {

/// Every log line of a run's dumps.
std::string logOf(const std::vector<json>& lines) {
    std::string text;
    for (const json& line : lines)
        if (line.contains("log"))
            text += line["log"].is_string() ? line["log"].get<std::string>() : line["log"].dump();
    return text;
}

// A wall that looks placeable ("WallsPlaceable" material) but is not on the placeable layer takes portals
// nothing can cross: the level says so when it loads, naming the wall. The shipped levels say nothing.
TEST_F(OffPathTest, APlaceableSurfaceOffThePlaceableLayerIsNamedAtLoad) {
    json scene = json::parse(scenario::readText(source("tests/scenes/offpath/ThinWall.json")));
    for (json& o : scene["objects"])
        if (o.value("name", "") == "ThinPlaceable") o["layer"] = 0;
    const fs::path wrong = m_dir / "OffLayer.json";
    std::ofstream(wrong) << scene.dump(1);
    const json quit = json::array({{{"frame", 3}, {"do", "quit"}}});

    const std::string log = logOf(play("off_layer", wrong.string(), quit, 3));
    EXPECT_NE(log.find("ThinPlaceable: a placeable surface"), std::string::npos) << log;
    EXPECT_NE(log.find("on layer 0, not 8"), std::string::npos) << log;
    EXPECT_EQ(log.find("PlaceableEast: a placeable"), std::string::npos) << "only the wrong one: " << log;

    const std::vector<std::string> clean = {
        "Level1Scene", "Level2Scene", "Level3Scene", "Level4Scene",
        "Level5Scene", "Level6Scene", "Level7Scene", source("tests/scenes/offpath/ThinWall.json")};
    for (const std::string& level : clean) {
        const std::string text = logOf(play("clean", level, quit, 3));
        EXPECT_EQ(text.find("a placeable surface"), std::string::npos) << level << ": " << text;
    }
}

} // namespace

namespace {

// Level 4's lift, powered and coming down from 3 m onto the player, or a cube, standing in its shaft: it
// turns back above them instead of passing into them, and the player is never taken on as a rider.
TEST_F(OffPathTest, ALiftNeverComesDownIntoWhatIsUnderIt) {
    const std::string lift = "Mechanisms/LiftShaft/Lift";
    for (const bool player : {true, false}) {
        SCOPED_TRACE(player ? "the player under it" : "a cube under it");
        json script = json::array();
        script.push_back(at(1, lift, "Transform", "localPosition", {0, 3, 0}));
        script.push_back(at(1, lift, "MovingPlatform", "goingforward", false));
        script.push_back(at(1, lift, "MovingPlatform", "ison", true));
        if (player) {
            script.push_back(at(1, "Player", "Transform", "position", {3.5, 0.95, 6.5}));
        } else {
            // The level has no cube of its own: the test scene copies one in through a template.
        }
        dumpEvery(script, 2, 300, 2);
        const std::string tag = player ? "player" : "cube";
        std::string scene = "Level4Scene";
        if (!player) {
            json level = json::parse(scenario::readText(source("assets/scenes/Level4Scene.json")));
            level["objects"].push_back(
                {{"template", "templates/Cube.json"}, {"name", "Cube"}, {"position", {3.5, 0.4, 6.5}}});
            const fs::path file = m_dir / "Level4WithCube.json";
            std::ofstream(file) << level.dump(1);
            scene = file.string();
        }
        const auto lines = play(tag, scene, script, 300);
        ASSERT_FALSE(lines.empty());
        double lowest = 100.0;
        for (const json& line : lines) {
            const double underside = positionOf(line, lift).y - 0.3;
            lowest = std::min(lowest, underside);
            const json* under = player ? playerOf(line) : scenario::object(line, "Cube");
            ASSERT_NE(under, nullptr);
            const double top = V3::of((*under)["position"]).y + (player ? 0.9 : 0.4);
            if (top > underside + 0.03) {
                ADD_FAILURE() << "the deck (underside " << underside << ") is in it (top " << top
                              << ") at frame " << line["frame"];
                break;
            }
            if (player && (*under)["path"] != "Player") {
                ADD_FAILURE() << "taken on as a rider at frame " << line["frame"] << ": " << (*under)["path"];
                break;
            }
        }
        EXPECT_LT(lowest, 2.2) << "the lift came down to it";
        EXPECT_GT(positionOf(lines.back(), lift).y, lowest + 0.5) << "and went back up";
    }
}

// Levels 4 and 7: a rider who walks backwards off the rising lift, towards the hall, meets the glass
// of the shaft's window and rides on; without it they would drop into the hall beside the shaft.
TEST_F(OffPathTest, ARiderBackingIntoTheLiftWindowRidesOn) {
    struct Case {
        int level;
        double shaftZ;   ///< the lift's centre
        double hallSide; ///< the shaft's open side, where the glass stands
    };
    for (const Case c : {Case{4, 6.5, 5.0}, Case{7, 5.5, 4.0}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const std::string lift = "Mechanisms/LiftShaft/Lift";
        json script = json::array();
        script.push_back(at(1, lift, "Transform", "localPosition", {0, 3, 0}));
        script.push_back(at(1, lift, "MovingPlatform", "ison", true));
        script.push_back(at(1, "Player", "Transform", "position", {3.5, 3.95, c.shaftZ}));
        script.push_back(key(10, "s", true));
        script.push_back(key(160, "s", false));
        dumpEvery(script, 20, 200, 20);
        const auto lines =
            play("level" + std::to_string(c.level), "Level" + std::to_string(c.level) + "Scene", script, 200);
        ASSERT_FALSE(lines.empty());
        double nearest = 100.0;
        for (const json& line : lines) {
            const json* p = playerOf(line);
            ASSERT_NE(p, nullptr);
            const V3 at = V3::of((*p)["position"]);
            nearest = std::min(nearest, at.z);
            EXPECT_GT(at.z, c.hallSide) << "through the window at frame " << line["frame"] << ": " << at;
        }
        EXPECT_LT(nearest, c.hallSide + 0.8) << "the rider never reached the glass";
        const V3 end = V3::of((*playerOf(lines.back()))["position"]);
        const V3 deck = positionOf(lines.back(), lift);
        EXPECT_NEAR(end.y - deck.y, 0.95, 0.1) << "no longer on the deck: " << end;
        EXPECT_GT(deck.y, 5.0) << "the lift did not rise";
    }
}

// The one dispenser mounting of levels 2, 5 and 6.
struct Dispenser {
    const char* scene;
    double x, z; // the dispenser; its request pad is 2.2 m east of it
};
const Dispenser kDispensers[] = {
    {"Level2Scene", -5.8, -2}, {"Level5Scene", -6.8, -8}, {"Level6Scene", -6.8, -6}};

// Steps on the request pad at frame f and off it 40 frames later.
void requestCube(json& script, const Dispenser& d, int f) {
    script.push_back(at(f, "Player", "Transform", "position", {d.x + 2.2, 0.95, d.z}));
    script.push_back(at(f + 40, "Player", "Transform", "position", {d.x + 5.0, 0.95, d.z + 3.0}));
}

// The dispenser of levels 2, 5 and 6 (one mounting: 1.6 m up, its doors' underside 1.09 m above the floor)
// asked for a cube four times while the first still lies under it: with the doors closed no cube ever
// rests in them, nor a second in the glass box beside the one it holds.
TEST_F(OffPathTest, TheDispenserNeverStacksACubeIntoItsDoors) {
    for (const Dispenser& c : kDispensers) {
        SCOPED_TRACE(c.scene);
        json script = json::array();
        for (int k = 0; k < 4; ++k)
            requestCube(script, c, 150 + k * 200);
        dumpEvery(script, 100, 1000, 10);
        const auto lines = play(c.scene, c.scene, script, 1000);
        ASSERT_FALSE(lines.empty());
        const double underside = 1.09;
        int closed = 0;
        bool failed = false;
        for (const json& line : lines) {
            // While a cycle runs the doors open and a cube falls through them.
            if (scenario::component(line, "Mechanisms/Dispenser", "CubeGenerator")["newcuberunning"] == true)
                continue;
            ++closed;
            int inBox = 0;
            for (const json* cube : named(line, "Cube")) {
                const V3 p = V3::of((*cube)["position"]);
                if (std::fabs(p.x - c.x) > 1.0 || std::fabs(p.z - c.z) > 1.0) continue;
                if (p.y - 0.4 < underside - 0.02 && p.y + 0.4 > underside + 0.02) {
                    ADD_FAILURE() << "a cube in the doors at frame " << line["frame"] << ": " << p;
                    failed = true;
                }
                if (p.y - 0.4 >= underside) ++inBox;
            }
            if (inBox > 1) {
                ADD_FAILURE() << inBox << " cubes in the box at frame " << line["frame"];
                failed = true;
            }
            if (failed) break;
        }
        EXPECT_GT(closed, 40) << "dumps with the doors closed";
    }
}

// A cube put under the outlet while the doors are open: the released cube comes to rest on it, half
// through the doorway. The doors wait with it there, the random player's checks on, rather than close into
// it; once the cube below is taken away it drops clear, they close and the next cube is loaded.
TEST_F(OffPathTest, TheDispenserDoorsWaitForACubeRestingInThem) {
    for (const Dispenser& c : kDispensers) {
        SCOPED_TRACE(c.scene);
        json script = json::array();
        // The first cube released lands under the outlet; it is moved aside and the next one released.
        requestCube(script, c, 150);
        script.push_back(at(300, "Cube", "Transform", "position", {c.x + 2.0, 0.4, c.z + 2.0}));
        requestCube(script, c, 400);
        // Back under the outlet as the doors open: the released cube lands on it.
        script.push_back(at(402, "Cube", "Transform", "position", {c.x, 0.4, c.z}));
        script.push_back(at(402, "Cube", "Transform", "eulerAngles", {0, 0, 0}));
        // Long after the doors would have closed, the cube below is taken away again.
        script.push_back(at(650, "Cube", "Transform", "position", {c.x + 2.0, 0.4, c.z + 2.0}));
        dumpEvery(script, 640, 640);
        dumpEvery(script, 900, 900);
        const auto lines = play(c.scene, c.scene, script, 901, "--check");
        ASSERT_EQ(lines.size(), 3u);
        const json& waiting = lines[0];
        EXPECT_EQ(scenario::component(waiting, "Mechanisms/Dispenser", "CubeGenerator")["newcuberunning"],
                  true)
            << "the doors wait";
        const json& after = lines[1];
        EXPECT_EQ(scenario::component(after, "Mechanisms/Dispenser", "CubeGenerator")["newcuberunning"],
                  false)
            << "the cycle ended";
        int inBox = 0, onFloor = 0;
        for (const json* cube : named(after, "Cube")) {
            const V3 p = V3::of((*cube)["position"]);
            if (std::fabs(p.x - c.x) > 1.0 || std::fabs(p.z - c.z) > 1.0) continue;
            if (p.y > 1.4) ++inBox;
            if (p.y < 0.5) ++onFloor;
        }
        EXPECT_EQ(inBox, 1) << "the next cube is loaded";
        EXPECT_EQ(onFloor, 1) << "the released one dropped clear";
    }
}

} // namespace
