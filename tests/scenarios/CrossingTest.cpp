// Crossing through a live portal pair, driven through the game binary as acceptance scenarios drive it:
// the player walks by the keyboard, cubes are given a start velocity, and the dumps are read back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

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

std::string source(const std::string& rel) { return std::string(GW_SOURCE_DIR) + "/" + rel; }

struct V3 {
    double x = 0, y = 0, z = 0;
    static V3 of(const json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};
std::ostream& operator<<(std::ostream& os, const V3& v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

/// Rotation as x y z w, compared up to sign.
double quatDistance(const json& a, const json& b) {
    double dot = 0;
    for (int i = 0; i < 4; ++i) dot += a[i].get<double>() * b[i].get<double>();
    return 1.0 - std::fabs(dot);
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
            if (c["path"].get<std::string>().rfind(prefix, 0) == 0 && c["components"].contains("Camera")) return &c;
        return nullptr;
    }
    int frame() const { return line["frame"]; }
};

const char* const kTables[] = {"CollidedObjs",         "CollidedObjsInitName",       "CollidedObjsInitMaterials",
                               "StandardObjShader",    "CollidedObjsAlwaysTeleport", "CollidedObjsFirstTrig",
                               "CollidedObjsFirstTrigDist", "ProxDetCollidedObjs",   "CloneCollidedObjs",
                               "CollidedObjVelocity",  "ContinueTriggerEvents"};

std::size_t tableLength(const Frame& f, int portal, bool& parallel) {
    const json& pm = f.manager(portal);
    const std::size_t n = pm["CollidedObjs"].size();
    parallel = true;
    for (const char* t : kTables) parallel &= pm[t].size() == n;
    return n;
}

/// Start-state settings and portal poses, as script actions before the first frame.
json setAction(const std::string& object, const std::string& component, const std::string& field, json value) {
    return {{"frame", 0}, {"do", "set"}, {"object", object}, {"component", component}, {"field", field}, {"value", value}};
}
json key(int frame, const std::string& k, bool down) {
    return {{"frame", frame}, {"do", "key"}, {"key", k}, {"state", down ? "down" : "up"}};
}
void dumpEveryFrame(json& script, int from, int to) {
    for (int f = from; f <= to; ++f) script.push_back({{"frame", f}, {"do", "dump"}});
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
        script.push_back(setAction("Portals/Portal1", "Transform", "localPosition", {x, 5.4, z}));
        script.push_back(setAction("Portals/Portal1", "Transform", "localEulerAngles", {-90, 0, 0}));
        break;
    }
}

class CrossingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_crossing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    /// Runs the crossing room with `script`; returns the dump lines, or an empty list when the run failed.
    std::vector<Frame> runOnce(const std::string& tag, const json& script, int frames,
                               const std::string& extra = "") const {
        const fs::path scriptPath = m_dir / (tag + ".script.json");
        const fs::path dumpPath = m_dir / (tag + ".jsonl");
        std::ofstream(scriptPath) << script.dump(1);
        fs::remove(dumpPath);
        const std::string cmd = std::string(GW_GAME_BINARY) + " --headless --size 320x180 --scene " +
                                source("tests/scenes/CrossingRoom.json") + " --frames " + std::to_string(frames) +
                                " --dt 0.02 --seed 3 --script " + scriptPath.string() + " --dump " +
                                dumpPath.string() + " --settings-dir " + (m_dir / (tag + "_s")).string() + " " +
                                extra + " >/dev/null 2>" + (m_dir / (tag + ".err")).string();
        const int raw = std::system(cmd.c_str());
        std::vector<Frame> out;
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return out;
        std::ifstream in(dumpPath);
        for (std::string line; std::getline(in, line);) out.push_back({json::parse(line)});
        return out;
    }

    /// Runs twice and expects the same dump both times.
    std::vector<Frame> play(const std::string& tag, const json& script, int frames) const {
        auto a = runOnce(tag + "_a", script, frames);
        auto b = runOnce(tag + "_b", script, frames);
        EXPECT_FALSE(a.empty()) << tag << ": the run failed";
        EXPECT_EQ(a.size(), b.size()) << tag;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            EXPECT_EQ(a[i].line, b[i].line) << tag << ": dump " << i << " differs between two runs";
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
        if ((*o)["name"] != name) renamed = true;
        else if (renamed) return static_cast<int>(i);
    }
    return -1;
}

void expectTablesEmpty(const Frame& f) {
    for (int portal : {1, 2})
        for (const char* t : kTables) EXPECT_EQ(f.manager(portal)[t].size(), 0u) << "Portal" << portal << " " << t;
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
    const double yaw = 2.0 * std::atan2((*cam)["rotation"][1].get<double>(), (*cam)["rotation"][3].get<double>());
    EXPECT_NEAR(yaw * 180.0 / M_PI, 90.0, 0.5);

    // Feel: the walk goes on at the same pace out of the partner, with no step lost or doubled.
    const double before = (V3::of((*frames[h - 1].byId(id))["position"]) -
                           V3::of((*frames[h - 2].byId(id))["position"])).length();
    const V3 a = V3::of((*frames[h].byId(id))["position"]), b = V3::of((*frames[h + 1].byId(id))["position"]);
    EXPECT_NEAR((b - a).length(), before, 0.01);
    EXPECT_GT(b.x - a.x, 0.05) << "walks on out of the west wall";
    EXPECT_GT(a.x, -9.9 + 0.4) << "comes out clear of the partner's wall";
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
        script.push_back(setAction("Cube", "RigidBody", "velocity", {c.velocity.x, c.velocity.y, c.velocity.z}));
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
        script.push_back(setAction("Player", "Transform", "localPosition", {0, 1.4, 5}));
        script.push_back(setAction("Player", "FirstPersonController", "m_GravityMultiplier", 0));
        script.push_back(setAction("Player", "FirstPersonController", "m_MoveDir", {0, -10, 0}));
        script.push_back(setAction("Player", "Player", "timetochangemovev", 1.0));
        dumpEveryFrame(script, 1, 30);
        auto frames = play(std::string("fall_") + (c.partnerInFloor ? "floor" : "wall"), script, 31);
        ASSERT_FALSE(frames.empty()) << c.name;
        const long long id = playerId(frames);
        const int h = handOverIndex(frames, id, "Player");
        ASSERT_GT(h, 0) << c.name << ": the player never crossed";
        const json& p = *frames[h].byId(id);
        const V3 movev = V3::of(p["components"]["Player"]["movev"]);
        EXPECT_LT((movev - V3{0, c.expectedUp, 0}).length(), 0.05) << c.name << ": " << movev;
        EXPECT_EQ(p["components"]["Player"]["timetochangemovev"], c.partnerInFloor ? 0.0 : 1.0) << c.name;
        const V3 pos = V3::of(p["position"]);
        if (c.partnerInFloor) {
            EXPECT_NEAR(pos.x, -5, 0.1) << c.name;
            EXPECT_NEAR(pos.z, -5, 0.1) << c.name;
            EXPECT_GT(pos.y, 0.1 + 0.9) << c.name << ": out above the partner's floor";
        } else {
            EXPECT_GT(pos.x, -9.9 + 0.4) << c.name << ": out in front of the west wall";
        }
        EXPECT_EQ(p["layer"], 0) << c.name;
        expectTablesEmpty(frames[h]);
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
            EXPECT_GT(p["position"][0].get<double>(), -1.0) << c.name << ": handed over at frame " << f.frame();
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
        const V3 movev = V3::of(p["components"]["Player"]["movev"]);
        EXPECT_NEAR(movev.y, c.launchUp, 0.05) << c.name;
        expectTablesEmpty(last);
    }
}

TEST_F(CrossingTest, MaterialsAreKeptForStandardShadersAndOtherShadersAreLoggedOnEntry) {
    struct Case {
        const char* name;
        const char* material;
        bool logged;
    };
    const Case cases[] = {{"standard", "materials/Default.json", false}, {"other shader", "materials/Spark.json", true}};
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
                lines += l.get<std::string>().find(
                             "The shader of object material is not 'Standard', mesh clippping will not be possible") !=
                         std::string::npos;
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

} // namespace
