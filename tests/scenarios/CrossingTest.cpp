// Crossing through a live portal pair, driven through the game binary as acceptance scenarios drive it:
// the player walks by the keyboard, cubes are given a start velocity, and the dumps are read back.
#include "ScenarioRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/Image.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

struct V3 {
    double x = 0, y = 0, z = 0;
    static V3 of(const json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};
std::ostream& operator<<(std::ostream& os, const V3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

/// Rotation as x y z w, compared up to sign.
double quatDistance(const json& a, const json& b) {
    double dot = 0;
    for (int i = 0; i < 4; ++i)
        dot += a[i].get<double>() * b[i].get<double>();
    return 1.0 - std::fabs(dot);
}

/// Where two dumps first differ, as a JSON pointer.
std::string firstDifference(const json& a, const json& b) {
    const json patch = json::diff(a, b);
    return patch.empty() ? std::string() : patch[0].dump();
}

/// One dump line with look-ups by id, name and path.
struct Frame {
    json line;
    const json* byId(long long id) const {
        for (const auto& o : line["objects"])
            if (o["id"] == id) return &o;
        return nullptr;
    }
    const json* byPath(const std::string& path) const {
        for (const auto& o : line["objects"])
            if (o["path"] == path) return &o;
        return nullptr;
    }
    std::vector<const json*> nameEndsWith(const std::string& suffix) const {
        std::vector<const json*> out;
        for (const auto& o : line["objects"]) {
            const std::string n = o["name"];
            if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(&o);
        }
        return out;
    }
    const json& manager(int portal) const {
        const std::string name = "Portal" + std::to_string(portal) + "Surface";
        for (const auto& o : line["objects"])
            if (o["name"] == name) return o["components"]["PortalManager"];
        throw std::runtime_error("no " + name);
    }
    /// The first child camera of an object.
    const json* cameraOf(const json& o) const {
        const std::string prefix = o["path"].get<std::string>() + "/";
        for (const auto& c : line["objects"])
            if (c["path"].get<std::string>().rfind(prefix, 0) == 0 && c["components"].contains("Camera"))
                return &c;
        return nullptr;
    }
    int frame() const { return line["frame"]; }
};

const char* const kTables[] = {"CollidedObjs",
                               "CollidedObjsInitName",
                               "CollidedObjsInitMaterials",
                               "StandardObjShader",
                               "CollidedObjsAlwaysTeleport",
                               "CollidedObjsFirstTrig",
                               "CollidedObjsFirstTrigDist",
                               "ProxDetCollidedObjs",
                               "CloneCollidedObjs",
                               "CollidedObjVelocity",
                               "ContinueTriggerEvents"};

std::size_t tableLength(const Frame& f, int portal, bool& parallel) {
    const json& pm = f.manager(portal);
    const std::size_t n = pm["CollidedObjs"].size();
    parallel = true;
    for (const char* t : kTables)
        parallel &= pm[t].size() == n;
    return n;
}

/// Start-state settings and portal poses, as script actions before the first frame.
json setAction(const std::string& object, const std::string& component, const std::string& field,
               json value) {
    return {{"frame", 0},     {"do", "set"},   {"object", object}, {"component", component},
            {"field", field}, {"value", value}};
}
constexpr auto key = scenario::keyAt;
void dumpEveryFrame(json& script, int from, int to) {
    for (int f = from; f <= to; ++f)
        script.push_back({{"frame", f}, {"do", "dump"}});
}

enum class Surface { Wall, Floor, Ceiling };

/// Puts the first portal on the north wall, the floor or the ceiling of the crossing room; the second
/// stays on the west wall unless moved by the caller.
void placeFirstPortal(json& script, Surface s, double x = 0, double z = 5) {
    switch (s) {
    case Surface::Wall:
        script.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {x, 1.13, 9.8}));
        script.push_back(setAction("Portals/Portal1", "Transform", "localEulerAngles", {0, 0, 0}));
        break;
    case Surface::Floor:
        script.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {x, 0.1, z}));
        script.push_back(setAction("Portals/Portal1", "Transform", "localEulerAngles", {90, 0, 0}));
        break;
    case Surface::Ceiling:
        script.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {x, 9.4, z}));
        script.push_back(setAction("Portals/Portal1", "Transform", "localEulerAngles", {-90, 0, 0}));
        break;
    }
}

class CrossingTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }
    void SetUp() override {
        // Other checkouts on the machine run these tests too: a folder of this process's own.
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_crossing_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    /// Runs the crossing room with `script`; returns the dump lines, or an empty list when the run failed.
    std::vector<Frame> runOnce(const std::string& tag, const json& script, int frames,
                               const std::string& scene = source("tests/scenes/CrossingRoom.json")) const {
        const fs::path scriptPath = m_dir / (tag + ".script.json");
        const fs::path dumpPath = m_dir / (tag + ".jsonl");
        std::ofstream(scriptPath) << script.dump(1);
        fs::remove(dumpPath);
        const std::string cmd = std::string(GW_GAME_BINARY) + " --headless --size 320x180 --scene " + scene +
                                " --frames " + std::to_string(frames) + " --dt 0.02 --seed 3 --script " +
                                scriptPath.string() + " --dump " + dumpPath.string() + " --settings-dir " +
                                (m_dir / (tag + "_s")).string() + " >/dev/null 2>" +
                                (m_dir / (tag + ".err")).string();
        int raw = std::system(cmd.c_str());
        // A run killed from outside (the machine short of memory) is run again; a crash of the game is not.
        if (raw != -1 && WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) raw = std::system(cmd.c_str());
        std::vector<Frame> out;
        if (raw == -1 || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
            ADD_FAILURE() << tag << ": the game run failed (status " << raw << ", signal "
                          << (raw != -1 && WIFSIGNALED(raw) ? WTERMSIG(raw) : 0) << "); its stderr:\n"
                          << scenario::readText(m_dir / (tag + ".err"));
            return out;
        }
        std::ifstream in(dumpPath);
        for (std::string line; std::getline(in, line);)
            out.push_back({json::parse(line)});
        return out;
    }

    /// Runs twice and expects the same dump both times.
    std::vector<Frame> play(const std::string& tag, const json& script, int frames,
                            const std::string& scene = source("tests/scenes/CrossingRoom.json")) const {
        auto a = runOnce(tag + "_a", script, frames, scene);
        auto b = runOnce(tag + "_b", script, frames, scene);
        EXPECT_FALSE(a.empty()) << tag << ": the run failed";
        EXPECT_EQ(a.size(), b.size()) << tag;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            EXPECT_TRUE(a[i].line == b[i].line)
                << tag << ": dump " << i
                << " differs between two runs: " << firstDifference(a[i].line, b[i].line);
        return a;
    }

    fs::path m_dir;
};

long long playerId(const std::vector<Frame>& frames) {
    return (*frames.front().byPath("Player"))["id"];
}

/// First dump index where the object is back under its own name after having been renamed.
int handOverIndex(const std::vector<Frame>& frames, long long id, const std::string& name) {
    bool renamed = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const json* o = frames[i].byId(id);
        if (!o) continue;
        if ((*o)["name"] != name)
            renamed = true;
        else if (renamed)
            return static_cast<int>(i);
    }
    return -1;
}

void expectTablesEmpty(const Frame& f) {
    for (int portal : {1, 2})
        for (const char* t : kTables)
            EXPECT_EQ(f.manager(portal)[t].size(), 0u) << "Portal" << portal << " " << t;
    EXPECT_TRUE(f.nameEndsWith(" CloneTarnick").empty());
    EXPECT_TRUE(f.nameEndsWith(" Proximity Detector").empty());
}

TEST_F(CrossingTest, ThePlayerWalksThroughAWallPortalAndComesOutLookingWhereItsCloneLooked) {
    json script = json::array();
    script.push_back(key(1, "w", true));
    dumpEveryFrame(script, 30, 75);
    auto frames = play("walk", script, 76);
    ASSERT_FALSE(frames.empty());
    const long long id = playerId(frames);
    const int h = handOverIndex(frames, id, "Player");
    ASSERT_GT(h, 1) << "the player never crossed";

    // While straddling: on the first portal's crossing layer, renamed with its id, and a clone at the
    // partner that is untagged, has its controller and Player off and looks as the player looks.
    const Frame& during = frames[h - 1];
    const json& p = *during.byId(id);
    EXPECT_EQ(p["layer"], 12);
    EXPECT_EQ(p["name"], "Player " + std::to_string(id));
    auto clones = during.nameEndsWith(" CloneTarnick");
    ASSERT_EQ(clones.size(), 1u);
    const json& clone = *clones[0];
    EXPECT_EQ(clone["name"], "Player CloneTarnick");
    EXPECT_EQ(clone["tag"], "Untagged");
    EXPECT_EQ(clone["components"]["FirstPersonController"]["enabled"], false);
    EXPECT_EQ(clone["components"]["Player"]["enabled"], false);
    EXPECT_EQ(clone["path"], "Portals/Portal2/Player CloneTarnick");
    const json* cloneCam = during.cameraOf(clone);
    ASSERT_TRUE(cloneCam);
    EXPECT_EQ((*cloneCam)["components"]["Camera"]["enabled"], true);
    EXPECT_FALSE((*cloneCam)["components"].contains("AudioListener"));
    bool parallel = false;
    EXPECT_EQ(tableLength(during, 1, parallel), 1u);
    EXPECT_TRUE(parallel);
    EXPECT_EQ(during.manager(1)["CollidedObjsAlwaysTeleport"][0], true);
    EXPECT_EQ(during.manager(1)["CollidedObjsInitName"][0], "Player");
    EXPECT_LT(during.manager(1)["CollidedObjsFirstTrigDist"][0].get<double>(), 0.0);

    // After: at the clone's last position, looking where the clone's camera looked, itself again.
    const Frame& after = frames[h];
    const json& q = *after.byId(id);
    EXPECT_LT((V3::of(q["position"]) - V3::of(clone["position"])).length(), 1e-4);
    const json* cam = after.cameraOf(q);
    ASSERT_TRUE(cam);
    EXPECT_LT(quatDistance((*cam)["rotation"], (*cloneCam)["rotation"]), 1e-6);
    EXPECT_LT(quatDistance(q["rotation"], p["rotation"]), 1e-9) << "the body's own rotation is kept";
    EXPECT_EQ(q["name"], "Player");
    EXPECT_EQ(q["tag"], "Player");
    EXPECT_EQ(q["layer"], 0);
    expectTablesEmpty(after);
    // The view turned from +z to +x, through the pair (north wall into west wall).
    const double yaw =
        2.0 * std::atan2((*cam)["rotation"][1].get<double>(), (*cam)["rotation"][3].get<double>());
    EXPECT_NEAR(yaw * 180.0 / M_PI, 90.0, 0.5);

    // Feel: the walk goes on at the same pace out of the partner, with no step lost or doubled.
    const double before =
        (V3::of((*frames[h - 1].byId(id))["position"]) - V3::of((*frames[h - 2].byId(id))["position"]))
            .length();
    const V3 a = V3::of((*frames[h].byId(id))["position"]), b = V3::of((*frames[h + 1].byId(id))["position"]);
    EXPECT_NEAR((b - a).length(), before, 0.01);
    EXPECT_GT(b.x - a.x, 0.05) << "walks on out of the west wall";
    EXPECT_GT(a.x, -9.9 + 0.4) << "comes out clear of the partner's wall";
}

// What the player sees while walking through: the screen follows the walk frame by frame, with no frame
// that looks into a wall from behind a portal or jumps at the hand-over.
TEST_F(CrossingTest, TheViewGoesOnSmoothlyWhileThePlayerIsHalfWayThrough) {
    json script = json::array();
    script.push_back(key(1, "w", true));
    constexpr int kFirst = 35, kLast = 56;
    for (int f = kFirst; f <= kLast; ++f) {
        script.push_back({{"frame", f},
                          {"do", "screenshot"},
                          {"path", (m_dir / ("view" + std::to_string(f) + ".png")).string()}});
        script.push_back({{"frame", f}, {"do", "dump"}});
    }
    auto frames = runOnce("view", script, kLast + 2);
    ASSERT_FALSE(frames.empty());
    const long long id = playerId(frames);
    int cloneFrames = 0, handOver = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        cloneFrames += !frames[i].nameEndsWith(" CloneTarnick").empty();
        if (i > 0 && (*frames[i].byId(id))["name"] == "Player" &&
            (*frames[i - 1].byId(id))["name"] != "Player")
            handOver = frames[i].frame();
    }
    ASSERT_GT(cloneFrames, 4) << "the shots must span the straddling";
    ASSERT_GT(handOver, kFirst + 1);
    ASSERT_LT(handOver, kLast - 1);

    // Mean difference of the upper middle of the screen (the room ahead; the gun and the buttons are
    // elsewhere) from one frame to the next, 0 to 255.
    std::vector<double> steps;
    engine::Image previous;
    for (int f = kFirst; f <= kLast; ++f) {
        engine::ImageResult shot =
            engine::loadImage((m_dir / ("view" + std::to_string(f) + ".png")).string());
        ASSERT_TRUE(shot.ok()) << shot.error;
        const engine::Image& img = shot.image;
        if (!previous.empty()) {
            double sum = 0;
            int n = 0;
            for (int y = img.height / 2; y < img.height; y += 2)
                for (int x = img.width / 4; x < img.width * 7 / 10; x += 2) {
                    const engine::Color a = img.pixel(x, y), b = previous.pixel(x, y);
                    sum += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
                    ++n;
                }
            steps.push_back(sum / n / 3 * 255);
        }
        previous = img;
    }
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_LT(steps[i], 8.0) << "a jump in the view between frames " << kFirst + i << " and "
                                 << kFirst + i + 1 << " (hand-over before frame " << handOver << ")";
}

TEST_F(CrossingTest, ACubeLeavesThePartnerAtItsSpeedAlongTheOutwardNormalWhateverItsEntry) {
    struct Case {
        const char* name;
        V3 start, velocity;
    };
    const Case cases[] = {
        {"straight", {0, 1.13, 8.6}, {0, 0, 2}},
        {"slanted", {-0.6, 1.13, 8.6}, {1, 0, 1.7320508}},
        {"rising", {0, 0.8, 8.6}, {0, 0.6, 1.9078784}},
    };
    for (const Case& c : cases) {
        json script = json::array();
        script.push_back(setAction("Cube", "Transform", "localPosition", {c.start.x, c.start.y, c.start.z}));
        script.push_back(setAction("Cube", "RigidBody", "useGravity", false));
        script.push_back(
            setAction("Cube", "RigidBody", "velocity", {c.velocity.x, c.velocity.y, c.velocity.z}));
        dumpEveryFrame(script, 1, 70);
        auto frames = play(std::string("cube_") + c.name, script, 71);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id = (*frames.front().byPath("Cube"))["id"];
        const int h = handOverIndex(frames, id, "Cube");
        ASSERT_GT(h, 0) << c.name << ": the cube never crossed";
        const json& before = *frames[h - 1].byId(id);
        EXPECT_EQ(before["layer"], 12) << c.name;
        auto clones = frames[h - 1].nameEndsWith(" CloneTarnick");
        ASSERT_EQ(clones.size(), 1u) << c.name;
        EXPECT_EQ((*clones[0])["tag"], "Box") << c.name;

        const json& cube = *frames[h].byId(id);
        EXPECT_EQ(cube["layer"], 13) << c.name;
        EXPECT_LT((V3::of(cube["position"]) - V3::of((*clones[0])["position"])).length(), 1e-4) << c.name;
        EXPECT_LT(quatDistance(cube["rotation"], (*clones[0])["rotation"]), 1e-6) << c.name;
        const V3 v = V3::of(cube["components"]["RigidBody"]["velocity"]);
        EXPECT_LT((v - V3{2, 0, 0}).length(), 1e-3) << c.name << ": " << v;
        expectTablesEmpty(frames[h]);
        // And it keeps going straight out into the room.
        const V3 later = V3::of((*frames.back().byId(id))["position"]);
        EXPECT_GT(later.x, -9.8 + 0.5) << c.name;
        EXPECT_LT(std::fabs(later.z), 0.8) << c.name;
    }
}

TEST_F(CrossingTest, FallingIntoAFloorPortalLaunchesOutOfAFloorPartnerAndNotOutOfAWall) {
    struct Case {
        const char* name;
        bool partnerInFloor;
        double expectedUp;
    };
    const Case cases[] = {{"floor partner", true, 30.0}, {"wall partner", false, 0.0}};
    for (const Case& c : cases) {
        json script = json::array();
        placeFirstPortal(script, Surface::Floor, 0, 5);
        if (c.partnerInFloor) {
            script.push_back(setAction("Portals/Portal2", "Transform", "localPosition", {-5, 0.1, -5}));
            script.push_back(setAction("Portals/Portal2", "Transform", "localEulerAngles", {90, 0, 0}));
        }
        // A steady fall at 10 m/s into the first portal; gravity comes back once through.
        script.push_back(setAction("Player", "Transform", "localPosition", {0, 1.4, 5}));
        script.push_back(setAction("Player", "FirstPersonController", "m_GravityMultiplier", 0));
        script.push_back(setAction("Player", "FirstPersonController", "m_MoveDir", {0, -10, 0}));
        script.push_back(setAction("Player", "Player", "timetochangemovev", 1.0));
        json gravity = setAction("Player", "FirstPersonController", "m_GravityMultiplier", 2);
        gravity["frame"] = 13;
        script.push_back(gravity);
        // Walk on after the launch, so as to land beside the partner rather than back in it.
        script.push_back(
            {{"frame", 14}, {"do", "pointer"}, {"id", 0}, {"phase", "down"}, {"x", 47.5}, {"y", 47.5}});
        script.push_back(
            {{"frame", 15}, {"do", "pointer"}, {"id", 0}, {"phase", "move"}, {"x", 47.5}, {"y", 85}});
        script.push_back(
            {{"frame", 45}, {"do", "pointer"}, {"id", 0}, {"phase", "up"}, {"x", 47.5}, {"y", 85}});
        dumpEveryFrame(script, 1, 30);
        auto frames = play(std::string("fall_") + (c.partnerInFloor ? "floor" : "wall"), script, 260);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id = playerId(frames);
        const int h = handOverIndex(frames, id, "Player");
        ASSERT_GT(h, 0) << c.name << ": the player never crossed";
        ASSERT_LT(frames[h].frame(), 13) << c.name << ": the fall took longer than the script expects";
        const json& p = *frames[h].byId(id);
        const V3 movev = V3::of(p["components"]["Player"]["movev"]);
        EXPECT_LT((movev - V3{0, c.expectedUp, 0}).length(), 0.05) << c.name << ": " << movev;
        // Reset by the launch, then counted on by the frame.
        const double since = p["components"]["Player"]["timetochangemovev"];
        if (c.partnerInFloor) {
            EXPECT_LT(since, 0.05) << c.name;
        } else {
            EXPECT_GT(since, 1.0) << c.name;
        }
        const V3 pos = V3::of(p["position"]);
        if (c.partnerInFloor) {
            EXPECT_NEAR(pos.x, -5, 0.05) << c.name;
            EXPECT_NEAR(pos.z, -5, 0.05) << c.name;
            EXPECT_GT(pos.y, 0.1 + 0.9) << c.name << ": out above the partner's floor";
        } else {
            EXPECT_GT(pos.x, -9.9 + 0.4) << c.name << ": out in front of the west wall";
        }
        EXPECT_EQ(p["layer"], 0) << c.name;
        expectTablesEmpty(frames[h]);

        // It lands on the partner's side, standing on the floor, and stays there.
        const json& last = *frames.back().byId(id);
        const V3 end = V3::of(last["position"]);
        EXPECT_NEAR(end.y, 0.94, 0.02) << c.name << ": " << end;
        EXPECT_LT(end.x, -2.0) << c.name << ": " << end;
        EXPECT_EQ(last["name"], "Player") << c.name;
        EXPECT_EQ(last["layer"], 0) << c.name;
        EXPECT_EQ(V3::of(last["components"]["Player"]["movev"]).length(), 0.0) << c.name;
    }
}

TEST_F(CrossingTest, SteppingIntoAPortalAndBackOutHandsNothingOver) {
    struct Case {
        const char* name;
        bool partnerInFloor;
        double launchUp; // the launch happens whether or not the player crossed
    };
    const Case cases[] = {{"wall partner", false, 0.0}, {"floor partner", true, 30.0}};
    for (const Case& c : cases) {
        json script = json::array();
        script.push_back(setAction("Player", "Transform", "localPosition", {0, 0.95, 8.7}));
        script.push_back(setAction("Player", "Player", "timetochangemovev", 1.0));
        if (c.partnerInFloor) {
            script.push_back(setAction("Portals/Portal2", "Transform", "localPosition", {-5, 0.1, -5}));
            script.push_back(setAction("Portals/Portal2", "Transform", "localEulerAngles", {90, 0, 0}));
        }
        script.push_back(key(2, "w", true));
        script.push_back(key(6, "w", false));
        script.push_back(key(20, "s", true));
        script.push_back(key(45, "s", false));
        dumpEveryFrame(script, 1, 60);
        auto frames = play(std::string("stepback_") + (c.partnerInFloor ? "floor" : "wall"), script, 61);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id = playerId(frames);
        bool tracked = false, cloned = false;
        double deepest = 0;
        for (const Frame& f : frames) {
            const json& p = *f.byId(id);
            tracked |= p["layer"] == 12;
            cloned |= !f.nameEndsWith(" CloneTarnick").empty();
            deepest = std::max(deepest, p["position"][2].get<double>());
            EXPECT_GT(p["position"][0].get<double>(), -1.0)
                << c.name << ": handed over at frame " << f.frame();
        }
        EXPECT_TRUE(tracked) << c.name << ": never reached the volume";
        EXPECT_TRUE(cloned) << c.name;
        EXPECT_LT(deepest, 9.8) << c.name << ": went past the portal plane";
        const Frame& last = frames.back();
        const json& p = *last.byId(id);
        EXPECT_EQ(p["name"], "Player") << c.name;
        EXPECT_EQ(p["layer"], 0) << c.name;
        EXPECT_LT(p["position"][2].get<double>(), 9.0) << c.name << ": back in the room";
        EXPECT_NEAR(p["position"][0].get<double>(), 0.0, 1e-3) << c.name;
        // The launch is given on leaving whether or not the player crossed; on the ground it is spent at
        // once, but its timer was reset then.
        const double since = p["components"]["Player"]["timetochangemovev"];
        if (c.launchUp > 0) {
            EXPECT_LT(since, 1.0) << c.name;
        } else {
            EXPECT_GT(since, 1.0) << c.name;
        }
        expectTablesEmpty(last);
    }
}

TEST_F(CrossingTest, MaterialsAreKeptForStandardShadersAndOtherShadersAreLoggedOnEntry) {
    struct Case {
        const char* name;
        const char* material;
        bool logged;
    };
    const Case cases[] = {{"standard", "materials/Default.json", false},
                          {"other shader", "materials/Spark.json", true}};
    for (const Case& c : cases) {
        json script = json::array();
        script.push_back(setAction("Cube", "MeshRenderer", "materials", json::array({c.material})));
        script.push_back(setAction("Cube", "Transform", "localPosition", {0, 1.13, 8.6}));
        script.push_back(setAction("Cube", "RigidBody", "useGravity", false));
        script.push_back(setAction("Cube", "RigidBody", "velocity", {0, 0, 2}));
        dumpEveryFrame(script, 1, 60);
        auto frames = play(std::string("shader_") + (c.logged ? "other" : "standard"), script, 61);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id = (*frames.front().byPath("Cube"))["id"];
        int lines = 0;
        bool saved = false;
        for (const Frame& f : frames) {
            for (const auto& l : f.line["log"])
                lines += l.get<std::string>().find("The shader of object material is not 'Standard', mesh "
                                                   "clippping will not be possible") != std::string::npos;
            const json& pm = f.manager(1);
            if (!pm["CollidedObjsInitMaterials"].empty()) {
                EXPECT_EQ(pm["StandardObjShader"][0], !c.logged) << c.name;
                saved |= pm["CollidedObjsInitMaterials"][0]["Materials"] == json::array({c.material});
            }
        }
        EXPECT_EQ(lines, c.logged ? 1 : 0) << c.name;
        EXPECT_EQ(saved, !c.logged) << c.name;
        const json& cube = *frames.back().byId(id);
        EXPECT_EQ(cube["components"]["MeshRenderer"]["materials"], json::array({c.material})) << c.name;
        EXPECT_GT(cube["position"][0].get<double>(), -9.3) << c.name << ": crossed all the same";
        EXPECT_LT(cube["position"][0].get<double>(), -7.0) << c.name;
    }
}

// The first level's own walls and templates: a pair on the placeable west walls of its first two rooms.
TEST_F(CrossingTest, InTheFirstLevelThePlayerWalksFromTheFirstRoomIntoTheSecond) {
    json script = json::array();
    script.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {-5.9, 1.13, -1}));
    script.push_back(setAction("Portals/Portal1", "Transform", "localEulerAngles", {0, -90, 0}));
    script.push_back(setAction("Portals/Portal2", "Transform", "localPosition", {-5.9, 1.13, 14}));
    script.push_back(setAction("Portals/Portal2", "Transform", "localEulerAngles", {0, -90, 0}));
    for (const char* surface : {"Portals/Portal1/Portal1Surface", "Portals/Portal2/Portal2Surface"}) {
        script.push_back(setAction(surface, "PortalManager", "tarnickputted", true));
        script.push_back(setAction(surface, "PortalManager", "tarnickactive", true));
    }
    script.push_back(setAction("Player", "Transform", "localPosition", {-2.5, 0.95, -1}));
    script.push_back(setAction("Player/Main Camera", "Transform", "localEulerAngles", {0, -90, 0}));
    script.push_back(key(3, "w", true));
    script.push_back(key(60, "w", false));
    dumpEveryFrame(script, 1, 90);
    auto frames = play("level1", script, 91, "Level1Scene");
    ASSERT_FALSE(frames.empty());
    const long long id = playerId(frames);
    const int h = handOverIndex(frames, id, "Player");
    ASSERT_GT(h, 0) << "the player never crossed";
    auto clones = frames[h - 1].nameEndsWith(" CloneTarnick");
    ASSERT_EQ(clones.size(), 1u);
    const json* cloneCam = frames[h - 1].cameraOf(*clones[0]);
    ASSERT_TRUE(cloneCam);
    const json& p = *frames[h].byId(id);
    // Past the start room's floor edge, inside the wall, the player sinks a little; its clone with it. It
    // comes out where the clone is, standing on the second room's floor rather than in it.
    const V3 at = V3::of(p["position"]), clone = V3::of((*clones[0])["position"]);
    EXPECT_NEAR(at.x, clone.x, 1e-4);
    EXPECT_NEAR(at.z, clone.z, 1e-4);
    EXPECT_LT(clone.y, 0.9) << "the clone sank into the floor (else this case does not show the lift)";
    EXPECT_NEAR(at.y, 0.94, 0.005);
    EXPECT_LT(quatDistance((*frames[h].cameraOf(p))["rotation"], (*cloneCam)["rotation"]), 1e-6);
    EXPECT_EQ(p["name"], "Player");
    EXPECT_EQ(p["layer"], 0);
    expectTablesEmpty(frames[h]);
    // Out into the second room, facing away from its west wall, and on its floor at the end.
    const V3 end = V3::of((*frames.back().byId(id))["position"]);
    EXPECT_GT(end.z, 8.5) << end;
    EXPECT_GT(end.x, -5.5) << end;
    EXPECT_NEAR(end.y, 0.94, 0.05) << end;
}

// The ways portal games lose things: two portals side by side on one wall, the partner moved while
// the player straddles, a cube thrown at the frame or at the edge of the opening.
TEST_F(CrossingTest, EdgeCasesEndInTheRoomOrOutOfThePartner) {
    struct Case {
        const char* name;
        std::function<void(json&)> setUp;
        bool player;
        bool mustCross;
        V3 partnerNear; // where it comes out when it crosses
    };
    auto walk = [](json& s, int from, int to) {
        s.push_back(key(from, "w", true));
        s.push_back(key(to, "w", false));
    };
    auto cube = [](json& s, V3 at, V3 v) {
        s.push_back(setAction("Cube", "Transform", "localPosition", {at.x, at.y, at.z}));
        json go = setAction("Cube", "RigidBody", "velocity", {v.x, v.y, v.z});
        go["frame"] = 4;
        s.push_back(go);
    };
    const Case cases[] = {
        {"side by side on one wall",
         [&](json& s) {
             s.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {-1.4, 1.13, 9.8}));
             s.push_back(setAction("Portals/Portal2", "Transform", "localPosition", {1.4, 1.13, 9.8}));
             s.push_back(setAction("Portals/Portal2", "Transform", "localEulerAngles", {0, 0, 0}));
             s.push_back(setAction("Player", "Transform", "localPosition", {-1.4, 0.95, 7.5}));
             walk(s, 2, 45);
         },
         true,
         true,
         {1.4, 0.95, 8.5}},
        {"partner moved while straddling",
         [&](json& s) {
             walk(s, 1, 60);
             json move = setAction("Portals/Portal2", "Transform", "localPosition", {9.8, 1.13, -3});
             move["frame"] = 42;
             s.push_back(move);
             json turn = setAction("Portals/Portal2", "Transform", "localEulerAngles", {0, 90, 0});
             turn["frame"] = 42;
             s.push_back(turn);
         },
         true,
         true,
         {7.0, 0.95, -3}},
        {"cube at the frame",
         [&](json& s) {
             cube(s, {1.5, 1.13, 8.9}, {0, 0, 8});
         },
         false,
         false,
         {}},
        {"cube at the rim of the opening",
         [&](json& s) {
             cube(s, {0.85, 1.13, 8.9}, {0, 0, 8});
         },
         false,
         false,
         {}},
        {"cube at the rim, from the side",
         [&](json& s) {
             cube(s, {-1.6, 1.13, 9.2}, {8, 0, 3});
         },
         false,
         false,
         {}},
        {"cube dropped on the rim of a floor portal",
         [&](json& s) {
             placeFirstPortal(s, Surface::Floor, 0, 0);
             cube(s, {0.0, 2.0, 1.2}, {0, -12, 0});
         },
         false,
         false,
         {}},
    };
    int k = 0;
    for (const Case& c : cases) {
        json script = json::array();
        c.setUp(script);
        for (int f = 1; f < 150; f += 2)
            script.push_back({{"frame", f}, {"do", "dump"}});
        auto frames = play("edge" + std::to_string(k++), script, 150);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id =
            c.player ? playerId(frames) : (*frames.front().byPath("Cube"))["id"].get<long long>();
        bool crossed = false;
        V3 prev = V3::of((*frames.front().byId(id))["position"]);
        for (const Frame& f : frames) {
            const V3 p = V3::of((*f.byId(id))["position"]);
            crossed |= (p - prev).length() > 2.0;
            prev = p;
        }
        const json& last = *frames.back().byId(id);
        const V3 end = V3::of(last["position"]);
        const double half = c.player ? 0.9 : 0.25;
        EXPECT_GT(end.y, half - 0.1) << c.name << ": " << end;
        EXPECT_LT(std::fabs(end.x), 9.9 - 0.2) << c.name << ": " << end;
        EXPECT_LT(std::fabs(end.z), 9.9 - 0.2) << c.name << ": " << end;
        if (c.mustCross) {
            EXPECT_TRUE(crossed) << c.name;
            EXPECT_LT((end - c.partnerNear).length(), 2.5) << c.name << ": " << end;
        }
        // Off the crossing layers, it has its own name back.
        if (last["layer"] != 12 && last["layer"] != 16) {
            EXPECT_EQ(last["name"], c.player ? "Player" : "Cube") << c.name;
        }
    }
}

// Where a crossing can go wrong: every object either comes out of the partner or stays on its own side of
// the first portal, and none ends inside a wall, below the floor or above the ceiling.
TEST_F(CrossingTest, ATableOfTrajectoriesNeverLeavesAnythingInsideAWallOrOutOfTheRoom) {
    enum class Body { Player, Cube };
    struct Case {
        Body body;
        Surface surface;
        double speed, angle;
        std::string label() const {
            const char* b = body == Body::Player ? "player" : "cube";
            const char* w = surface == Surface::Wall    ? "wall"
                            : surface == Surface::Floor ? "floor"
                                                        : "ceiling";
            return std::string(b) + "_" + w + "_" + std::to_string(int(speed)) + "ms_" +
                   std::to_string(int(angle)) + "deg";
        }
    };
    std::vector<Case> cases;
    for (Body b : {Body::Player, Body::Cube})
        for (Surface s : {Surface::Wall, Surface::Floor, Surface::Ceiling})
            for (double v : {1.0, 5.0, 12.0, 20.0})
                for (double a : {0.0, 40.0, 75.0})
                    cases.push_back({b, s, v, a});

    constexpr double kAccel = 34.0; // the controller's easing, m/s^2
    constexpr int kGo = 4;          // frame of the throw or the first push: the pair has been live a while
    struct Outcome {
        std::string label;
        bool ran = false, crossed = false, skipped = false;
        int layer = 0;
        V3 last;
        double lastPlane = 0; // signed distance from the first portal's plane, room side negative
        std::string state;
    };
    std::vector<Outcome> outcomes(cases.size());
    auto runCase = [&](std::size_t k) {
        const Case& c = cases[k];
        const double rad = c.angle * M_PI / 180.0, along = std::cos(rad), side = std::sin(rad);
        json script = json::array();
        placeFirstPortal(script, c.surface, 0, 0);
        // Portal plane centre and the unit normal into the surface.
        V3 centre{0, 1.13, 9.8}, into{0, 0, 1};
        if (c.surface == Surface::Floor) centre = {0, 0.1, 0}, into = {0, -1, 0};
        if (c.surface == Surface::Ceiling) centre = {0, 9.4, 0}, into = {0, 1, 0};
        int frames = 0, release = 0;
        Outcome& o = outcomes[k];
        o.label = c.label();
        if (c.body == Body::Player) {
            const double horizontal = c.surface == Surface::Wall ? c.speed : c.speed * side;
            const double vertical = c.surface == Surface::Wall ? 0.0 : c.speed * along * into.y;
            const double ease = horizontal / kAccel;
            V3 start;
            if (c.surface == Surface::Wall) {
                const double run = horizontal * horizontal / (2 * kAccel) + 1.5;
                start = {-run * side, 0.95, 9.8 - run * along};
                script.push_back(
                    setAction("Player/Main Camera", "Transform", "localEulerAngles", {0, c.angle, 0}));
                frames = kGo + int((run + 3.0) / c.speed / 0.02) + 40;
                release = kGo + int((run + 2.5) / c.speed / 0.02 + ease / 0.02);
            } else {
                // Airborne at a steady vertical speed while the walk eases in towards the portal's centre.
                const double t = ease + 0.1 + 1.0 / std::fabs(vertical);
                const double height = std::fabs(vertical) * t, reach = horizontal * (t - ease / 2);
                if (height > 7.5 || reach > 8.0) {
                    o.skipped = true; // the run-up does not fit the room
                    return;
                }
                start = {0, centre.y - into.y * height, -reach};
                // A little gravity on the way down: a landing on the floor beside the opening must not
                // leave it hovering there.
                script.push_back(setAction("Player", "FirstPersonController", "m_GravityMultiplier",
                                           c.surface == Surface::Floor ? 0.25 : 0.0));
                script.push_back(setAction("Player", "FirstPersonController", "m_MoveDir", {0, vertical, 0}));
                frames = kGo + int((t + 2.6 / std::fabs(vertical) + 1.5) / 0.02);
                release = kGo + int((t + 0.5) / 0.02);
            }
            script.push_back(setAction("Player", "Transform", "localPosition", {start.x, start.y, start.z}));
            script.push_back(setAction("Player", "FirstPersonController", "m_RunSpeed", horizontal));
            script.push_back(setAction("Player", "FirstPersonController", "m_WalkSpeed", horizontal));
            script.push_back(setAction("Player", "Player", "timetochangemovev", 1.0));
            if (horizontal > 0) {
                script.push_back({{"frame", kGo},
                                  {"do", "pointer"},
                                  {"id", 0},
                                  {"phase", "down"},
                                  {"x", 47.5},
                                  {"y", 47.5}});
                script.push_back({{"frame", kGo + 1},
                                  {"do", "pointer"},
                                  {"id", 0},
                                  {"phase", "move"},
                                  {"x", 47.5},
                                  {"y", 85}});
                // Let go once through, so that it does not walk back in from the partner.
                script.push_back({{"frame", release},
                                  {"do", "pointer"},
                                  {"id", 0},
                                  {"phase", "up"},
                                  {"x", 47.5},
                                  {"y", 85}});
            }
        } else {
            // Thrown from 0.65 m before the plane (clear of the volume), at the angle, towards the centre.
            V3 dir{side, 0, along};
            if (c.surface == Surface::Floor) dir = {0, -along, side};
            if (c.surface == Surface::Ceiling) dir = {0, along, side};
            const double back = 0.65 / along;
            const V3 start{centre.x - dir.x * back, centre.y - dir.y * back, centre.z - dir.z * back};
            script.push_back(setAction("Cube", "Transform", "localPosition", {start.x, start.y, start.z}));
            script.push_back(setAction("Cube", "RigidBody", "useGravity", false));
            json go = setAction("Cube", "RigidBody", "velocity",
                                {dir.x * c.speed, dir.y * c.speed, dir.z * c.speed});
            go["frame"] = kGo;
            script.push_back(go);
            go = setAction("Cube", "RigidBody", "useGravity", true);
            go["frame"] = kGo;
            script.push_back(go);
            frames = kGo + int((back / c.speed + 2.5) / 0.02);
        }
        for (int f = 1; f < frames - 1; f += 3)
            script.push_back({{"frame", f}, {"do", "dump"}});
        auto dumps = runOnce("t" + std::to_string(k), script, frames);
        if (dumps.empty()) return;
        o.ran = true;
        const long long id =
            c.body == Body::Player ? playerId(dumps) : (*dumps.front().byPath("Cube"))["id"].get<long long>();
        V3 prev = V3::of((*dumps.front().byId(id))["position"]);
        for (const Frame& f : dumps) {
            const json* obj = f.byId(id);
            if (!obj) continue;
            const V3 p = V3::of((*obj)["position"]);
            // A hand-over is a jump of metres in one step, onto the west wall's portal.
            if ((p - prev).length() > 3.0 && p.x < -7.0) o.crossed = true;
            prev = p;
        }
        const json& lastObj = *dumps.back().byId(id);
        o.last = V3::of(lastObj["position"]);
        const V3 rel = o.last - centre;
        o.lastPlane = rel.x * into.x + rel.y * into.y + rel.z * into.z;
        o.layer = lastObj["layer"].get<int>();
        o.state = "layer " + std::to_string(o.layer) + " name " + lastObj["name"].get<std::string>();
    };

    std::vector<std::thread> workers;
    std::mutex next;
    std::size_t cursor = 0;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (;;) {
                std::size_t k;
                {
                    std::lock_guard<std::mutex> lock(next);
                    if (cursor >= cases.size()) return;
                    k = cursor++;
                }
                runCase(k);
            }
        });
    for (auto& w : workers)
        w.join();

    int crossed = 0, skipped = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Outcome& o = outcomes[k];
        if (o.skipped) {
            ++skipped;
            continue;
        }
        ASSERT_TRUE(o.ran) << o.label;
        const double half = cases[k].body == Body::Player ? 0.9 : 0.25;
        const std::string where = o.label + " ends at " + [&] {
            std::ostringstream ss;
            ss << o.last;
            return ss.str();
        }() + ", " + o.state;
        // Still on a crossing layer only while resting against a portal on the room side: the first
        // portal's, or the west wall's after crossing.
        if (o.layer == 12) {
            EXPECT_TRUE(o.lastPlane < 0.0 && o.lastPlane > -half - 0.15) << where;
        } else if (o.layer == 16) {
            EXPECT_TRUE(o.last.x > -9.8 && o.last.x < -9.8 + half + 0.15) << where;
        }
        // Inside the room's walls, above the floor and below the ceiling.
        EXPECT_GT(o.last.y, half - 0.1) << where;
        EXPECT_LT(o.last.y, 9.5 - half + 0.1) << where;
        EXPECT_LT(std::fabs(o.last.x), 9.9) << where;
        EXPECT_LT(std::fabs(o.last.z), 9.9) << where;
        // Not crossed: still on its own side of the first portal.
        if (!o.crossed) {
            EXPECT_LT(o.lastPlane, 0.0) << where << " (not crossed)";
        }
        crossed += o.crossed;
        const bool slowCube =
            cases[k].body == Body::Cube && cases[k].speed < 2 && cases[k].surface != Surface::Floor;
        if (cases[k].angle == 0.0 && !slowCube) {
            EXPECT_TRUE(o.crossed) << o.label << ": a head-on crossing must come out of the partner";
        }
    }
    std::cout << crossed << " of " << cases.size() - skipped << " trajectories came out of the partner ("
              << skipped << " run-ups too long for the room)\n";
    EXPECT_LE(skipped, 4);
}

} // namespace
