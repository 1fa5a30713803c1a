// Levels played off their kept paths, as a new player would: the held cube pushed into walls, crossings
// between a wall and a floor, shots from inside a portal, cubes left straddling, the dispenser asked too
// often, a lift lowered onto the player, and a level file with a placeable wall on the wrong layer.
#include "ScenarioRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using scenario::source;

json at(int frame, const std::string& object, const std::string& component, const std::string& field,
        json value) {
    return {{"frame", frame},         {"do", "set"},    {"object", object},
            {"component", component}, {"field", field}, {"value", std::move(value)}};
}
json call(int frame, const std::string& object, const std::string& component, const std::string& method,
          json args = json::array()) {
    return {{"frame", frame},         {"do", "call"},     {"object", object},
            {"component", component}, {"method", method}, {"args", std::move(args)}};
}
json key(int frame, const std::string& k, bool down) {
    return {{"frame", frame}, {"do", "key"}, {"key", k}, {"state", down ? "down" : "up"}};
}
void dumpEvery(json& script, int from, int to, int step = 1) {
    for (int f = from; f <= to; f += step)
        script.push_back({{"frame", f}, {"do", "dump"}});
}

/// Places a portal (1 or 2) at a world pose and opens it, as a shot would.
void placePortal(json& script, int frame, int portal, json position, json angles) {
    const std::string root = "Portals/Portal" + std::to_string(portal);
    script.push_back(at(frame, root, "Transform", "position", std::move(position)));
    script.push_back(at(frame, root, "Transform", "localEulerAngles", std::move(angles)));
    script.push_back(call(frame, root, "Portal", "StartScale"));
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

    /// Runs `scene` with `script` for `frames` frames at 50 frames a second.
    Run run(const std::string& tag, const std::string& scene, const json& script, int frames) const {
        const fs::path scriptPath = m_dir / (tag + ".script.json");
        const fs::path dumpPath = m_dir / (tag + ".jsonl");
        const fs::path errPath = m_dir / (tag + ".err");
        std::ofstream(scriptPath) << script.dump(1);
        fs::remove(dumpPath);
        Run r;
        r.status = scenario::runGame("--headless --size 320x180 --scene " + scene + " --frames " +
                                         std::to_string(frames) + " --dt 0.02 --seed 5 --script " +
                                         scriptPath.string() + " --dump " + dumpPath.string() +
                                         " --settings-dir " + (m_dir / (tag + "_s")).string(),
                                     errPath);
        r.err = scenario::readText(errPath);
        if (fs::exists(dumpPath)) r.lines = scenario::readDump(dumpPath);
        return r;
    }

    /// As run, expecting a clean exit.
    std::vector<json> play(const std::string& tag, const std::string& scene, const json& script,
                           int frames) const {
        Run r = run(tag, scene, script, frames);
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
        script.push_back(call(4, "GameCanvas", "GameCanvas", "Grab"));
        script.push_back(at(6, "Player", "Transform", "position", c.stand));
        script.push_back(at(6, "Player/Main Camera", "Transform", "localEulerAngles", c.look));
        if (c.walk) {
            script.push_back(key(7, "w", true));
            script.push_back(key(80, "w", false));
        }
        script.push_back(call(90, "GameCanvas", "GameCanvas", "Grab"));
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
