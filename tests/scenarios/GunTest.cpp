// The portal gun, the held cube, the launch and the level interface, played through the game binary on a
// small room ("GunRoom") and on the first level. Every scenario runs twice and must dump the same.
#include "ScenarioRun.h"
#include "ScratchDir.h"

#include "engine/render/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cmath>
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

// Holds dumped vectors as doubles, so the small tolerances of the checks are not blurred by
// another rounding to float.
struct V3 {
    double x, y, z;
};

V3 vec(const json& a) {
    return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

/// A unit axis turned by a dumped rotation (x y z w).
V3 rotate(const json& q, V3 v) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const V3 u{x, y, z};
    const V3 t{2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
    return {v.x + w * t.x + (u.y * t.z - u.z * t.y), v.y + w * t.y + (u.z * t.x - u.x * t.z),
            v.z + w * t.z + (u.x * t.y - u.y * t.x)};
}
V3 forwardOf(const json& o) {
    return rotate(o["rotation"], {0, 0, 1});
}
V3 upOf(const json& o) {
    return rotate(o["rotation"], {0, 1, 0});
}

const json& object(const json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return o;
    static const json none;
    ADD_FAILURE() << "no object " << path << " in the dump of frame " << line["frame"];
    return none;
}
const json& surface(const json& line, int n) {
    const std::string p = "Portals/Portal" + std::to_string(n);
    return object(line, p + "/" + "Portal" + std::to_string(n) + "Surface")["components"]["PortalManager"];
}
bool live(const json& line, int n) {
    return surface(line, n)["tarnickactive"].get<bool>();
}
bool placed(const json& line, int n) {
    return surface(line, n)["tarnickputted"].get<bool>();
}

class GunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = testing_support::scratchPath("gun");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    /// Runs the scenario (a script of tests/scenarios/gun, or an absolute path) twice from a fresh settings
    /// store (or one seeded with `record`) and returns the dump, after checking that both runs dumped the
    /// same.
    std::vector<json> play(const std::string& scene, const std::string& script,
                           const std::string& record = "", const std::string& size = "320x180") {
        std::vector<json> runs[2];
        for (int i = 0; i < 2; ++i) {
            const fs::path settings = m_dir / ("settings" + std::to_string(i));
            fs::remove_all(settings);
            fs::create_directories(settings);
            if (!record.empty())
                std::ofstream(settings / "settings.json") << json{{"playersavings", record}}.dump();
            const fs::path dump = m_dir / ("dump" + std::to_string(i) + ".jsonl");
            fs::remove(dump); // the runner appends
            const std::string cmd =
                std::string(GW_GAME_BINARY) + " --headless --size " + size +
                " --frames 400 --dt 0.02 --seed 3" + " --scene " + scene + " --script " +
                (script.front() == '/' ? script : source("tests/scenarios/gun/" + script)) + " --dump " +
                dump.string() + " --settings-dir " + settings.string() + " 2>" +
                (m_dir / "stderr.txt").string() + " >/dev/null";
            const int raw = std::system(cmd.c_str());
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
                << cmd << "\nended with status " << raw << "; its stderr:\n"
                << scenario::readText(m_dir / "stderr.txt");
            std::ifstream in(dump);
            for (std::string line; std::getline(in, line);)
                runs[i].push_back(json::parse(line));
        }
        EXPECT_EQ(runs[0], runs[1]) << "the same scenario dumped differently";
        return runs[0];
    }
    std::string settingsText(int run = 1) {
        std::ifstream in(m_dir / ("settings" + std::to_string(run)) / "settings.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const std::string room = source("tests/scenes/GunRoom.json");
    fs::path m_dir;
};

/// Index of the first dump line from `from` on where portal n stands at the wall (scale shows 0.1).
size_t firstPlaced(const std::vector<json>& d, int n, size_t from = 0) {
    for (size_t i = from; i < d.size(); ++i)
        if (std::abs(object(d[i], "Portals/Portal" + std::to_string(n))["position"][1].get<double>() + 1000) >
            1)
            return i;
    return d.size();
}

TEST_F(GunTest, TwoShotsPlaceBothPortalsUprightOnTheirWallsAndThePairGoesLiveWithTheSecond) {
    const auto d = play(room, "place.script.json");
    ASSERT_EQ(d.size(), 67u); // 66 dumps and the final line

    struct Case {
        int portal;
        double wallFace; // the wall's face along its normal axis
        int axis;        // 0 x (east wall), 2 z (north wall)
    };
    const Case cases[] = {{1, 5.9, 2}, {2, 5.9, 0}};
    size_t from = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("Portal" + std::to_string(c.portal));
        const size_t at = firstPlaced(d, c.portal, from);
        ASSERT_LT(at + 10, d.size());
        const json& p = object(d[at], "Portals/Portal" + std::to_string(c.portal));
        const V3 pos = vec(p["position"]);
        const double along = c.axis == 0 ? pos.x : pos.z;
        EXPECT_NEAR(c.wallFace - along, 0.1, 0.002) << "0.1 in front of the wall";
        const V3 f = forwardOf(p), u = upOf(p);
        EXPECT_NEAR(c.axis == 0 ? f.x : f.z, 1.0, 1e-4) << "faces into the wall";
        EXPECT_NEAR(u.y, 1.0, 1e-4) << "stands upright";

        // Opening: a tenth of the width, then a tenth more each 0.02 s frame, full height throughout.
        int frames = 0;
        for (size_t i = at; i < d.size(); ++i) {
            const json& s = object(d[i], "Portals/Portal" + std::to_string(c.portal))["localScale"];
            EXPECT_EQ(s[1], 1.0);
            EXPECT_NEAR(s[0].get<double>(), std::min(0.1 + 0.1 * static_cast<double>(i - at), 1.0), 1e-4)
                << i;
            if (s[0] == 1.0) break;
            ++frames;
        }
        EXPECT_NEAR(frames * 0.02, 0.18, 0.021) << "opens in 0.18 s";
        from = at + 1;
    }

    // The first placed portal is marked but the pair stays dead until the second lands.
    const size_t second = firstPlaced(d, 2);
    for (size_t i = firstPlaced(d, 1); i < second; ++i) {
        EXPECT_TRUE(placed(d[i], 1));
        EXPECT_FALSE(live(d[i], 1)) << i;
        EXPECT_FALSE(live(d[i], 2)) << i;
    }
    EXPECT_TRUE(live(d[second], 1));
    EXPECT_TRUE(live(d[second], 2));

    // Each impact burst has its portal's colour (table entries 0 and 1); no projectile is left.
    std::vector<json> colours;
    for (const auto& o : d.back()["objects"]) {
        EXPECT_EQ(o["name"].get<std::string>().find("BulletPortal"), std::string::npos);
        if (o["name"].get<std::string>().find("BulletExplosion") == 0)
            colours.push_back(o["components"]["ParticleEffect"]["startColor"]);
    }
    EXPECT_EQ(colours,
              (std::vector<json>{json::parse("[0.0, 0.45, 1.0, 1.0]"), json::parse("[1.0, 0.5, 0.0, 1.0]")}));
    json clips = json::array();
    for (const json& l : d)
        for (const json& c : l["audio"]["startedClips"])
            clips.push_back(c);
    EXPECT_EQ(clips, json::parse(R"(["shot", "portal", "shot", "portal"])"));
}

TEST_F(GunTest, FloorAndCeilingPortalsTopPointsAlongTheShotAndWallEdgesDoNotStopAPortal) {
    const auto d = play(room, "floorceiling.script.json");
    ASSERT_EQ(d.size(), 3u);
    struct Case {
        int portal;
        V3 into;     // the portal's forward, into its surface
        double gapY; // expected height: floor top 0.05 + 0.1, ceiling underside 4.0 - 0.1
    };
    const Case cases[] = {{1, {0, -1, 0}, 0.15}, {2, {0, 1, 0}, 3.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Portal" + std::to_string(c.portal));
        const json& p = object(d[0], "Portals/Portal" + std::to_string(c.portal));
        EXPECT_GT(dot(forwardOf(p), c.into), 0.9999);
        // Shot from the south, facing north: the top points north, away from the shooter.
        EXPECT_GT(upOf(p).z, 0.99);
        EXPECT_NEAR(p["position"][1].get<double>(), c.gapY, 0.002);
    }
    EXPECT_TRUE(live(d[0], 1) && live(d[0], 2));

    // A shot 0.35 below the top of the north wall: the wall's edge does not stop the portal, which opens
    // moved down just enough for its whole opening to be on the wall.
    const json& edge = object(d[1], "Portals/Portal1");
    EXPECT_NEAR(edge["position"][2].get<double>(), 5.8, 0.002);
    EXPECT_LE(edge["position"][1].get<double>() + 1.125, 4.0);
    EXPECT_GT(edge["position"][1].get<double>() + 1.125, 3.9);
    EXPECT_TRUE(live(d[1], 1));
}

TEST_F(GunTest, APortalShotOntoItsPartnerRemovesBothAndBothCanBeShotAgain) {
    const auto d = play(room, "overlap.script.json");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(placed(d[0], 1));
    EXPECT_FALSE(live(d[0], 1));
    for (int n : {1, 2}) {
        const V3 far = vec(object(d[1], "Portals/Portal" + std::to_string(n))["position"]);
        // Exact, because a removed portal is put at a fixed far position rather than moved there
        // step by step. This differs from the -1000 of a portal that was never shot.
        EXPECT_EQ(far.x, 10000.0);
        EXPECT_EQ(far.y, 10000.0);
        EXPECT_FALSE(placed(d[1], n));
        EXPECT_FALSE(live(d[1], n));
    }
    for (int n : {1, 2}) {
        EXPECT_NEAR(vec(object(d[2], "Portals/Portal" + std::to_string(n))["position"]).y, 1.64, 0.05);
        EXPECT_TRUE(placed(d[2], n));
        EXPECT_TRUE(live(d[2], n));
    }
}

TEST_F(GunTest, AGrabbedCubeRidesAheadOfTheCameraOnLayer24AndDropsOnLayer13AndAClonesNeverGrabbed) {
    const auto d = play(room, "grab.script.json");
    ASSERT_EQ(d.size(), 12u);
    const int cubeId = object(d[0], "Cube")["id"];
    // Frames 7 to 15: held, whatever the camera does.
    for (size_t i = 0; i < 8; ++i) {
        const json& cube = object(d[i], "Cube");
        const json& cam = object(d[i], "Player/Main Camera");
        const V3 c = vec(cam["position"]), f = forwardOf(cam), p = vec(cube["position"]);
        EXPECT_NEAR(p.x, c.x + 1.5 * f.x, 1e-4) << i;
        EXPECT_NEAR(p.y, c.y + 1.5 * f.y, 1e-4) << i;
        EXPECT_NEAR(p.z, c.z + 1.5 * f.z, 1e-4) << i;
        EXPECT_EQ(cube["rotation"], cam["rotation"]);
        EXPECT_EQ(cube["layer"], 24);
        EXPECT_EQ(cube["components"]["RigidBody"]["constraints"], "FreezeAll");
        EXPECT_EQ(object(d[i], "Player")["components"]["Player"]["objectgrabbed"]["id"], cubeId);
    }
    // Dropped: free, back on layer 13, and it falls to the floor.
    const json& dropped = object(d[8], "Cube");
    EXPECT_EQ(dropped["layer"], 13);
    EXPECT_EQ(dropped["components"]["RigidBody"]["constraints"], "None");
    EXPECT_TRUE(object(d[8], "Player")["components"]["Player"]["objectgrabbed"].is_null());
    EXPECT_NEAR(object(d[9], "Cube")["position"][1].get<double>(), 0.25, 0.01);
    // The same reach and angle at the crossing clone grabs nothing.
    EXPECT_TRUE(object(d[10], "Player")["components"]["Player"]["objectgrabbed"].is_null());
    EXPECT_EQ(object(d[10], "Cube CloneTarnick")["layer"], 13);
    EXPECT_NEAR(object(d[10], "Cube CloneTarnick")["position"][2].get<double>(), 0.0, 1e-4)
        << "not carried off";
}

TEST_F(GunTest, SettingsApplyAtStartAndEachToggleAppliesAndSaves) {
    // Stored shadows on and sound off are applied when the level starts.
    {
        const auto d = play(room, "settings_stored.script.json",
                            R"({"shadows":true,"audioenabled":false,"nicegraphics":false,"lookspeed":0.43})");
        EXPECT_EQ(object(d[0], "DLight")["components"]["Light"]["shadows"], "Soft");
        EXPECT_EQ(d[0]["audio"]["masterVolume"], 0.0);
        EXPECT_EQ(object(d[0], "PostProcessing")["components"]["PostProcessVolume"]["enabled"], false);
        EXPECT_EQ(
            object(d[0], "GameCanvas/Running/SettingsPanel/ShadowsToggle")["components"]["Toggle"]["isOn"],
            true);
        EXPECT_NEAR(
            object(d[0],
                   "GameCanvas/Running/SettingsPanel/SensitivitySlider")["components"]["Slider"]["value"]
                .get<double>(),
            0.277, 0.001);
    }
    const auto d = play(room, "settings.script.json");
    ASSERT_EQ(d.size(), 6u);
    // The room opens without the loading screen, so the launch reads the record; then the three settings
    // at start.
    EXPECT_EQ(d[0]["log"], json::parse(R"(["Loading", "Saving", "Saving", "Saving"])"));
    EXPECT_FALSE(object(d[0], "GameCanvas/Running/SettingsPanel")["active"].get<bool>());
    EXPECT_TRUE(object(d[1], "GameCanvas/Running/SettingsPanel")["active"].get<bool>());

    const json& after = d[2];
    EXPECT_EQ(object(after, "DLight")["components"]["Light"]["shadows"], "Soft");
    EXPECT_EQ(object(after, "PostProcessing")["components"]["PostProcessVolume"]["enabled"], true);
    EXPECT_EQ(after["audio"]["masterVolume"], 0.0);
    const json& ps = after["static"]["VantrelGames"]["ps"];
    EXPECT_EQ(ps["shadows"], true);
    EXPECT_EQ(ps["nicegraphics"], true);
    EXPECT_EQ(ps["audioenabled"], false);
    EXPECT_EQ(after["log"], json::parse(R"(["Saving", "Saving", "Saving"])"));

    // The slider sets the look speed at once but saves nothing by itself.
    EXPECT_NEAR(object(d[3], "GameCanvas")["components"]["VirtualLookArea"]["lookSpeed"].get<double>(), 1.225,
                1e-5);
    EXPECT_NEAR(d[3]["static"]["VantrelGames"]["ps"]["lookspeed"].get<double>(), 1.225, 1e-5);
    EXPECT_EQ(d[3]["log"], json::array());
    EXPECT_FALSE(object(d[4], "GameCanvas/Running/SettingsPanel")["active"].get<bool>());

    const json stored = json::parse(json::parse(settingsText())["playersavings"].get<std::string>());
    EXPECT_EQ(stored["shadows"], true);
    EXPECT_EQ(stored["nicegraphics"], true);
    EXPECT_EQ(stored["audioenabled"], false);
    EXPECT_EQ(stored["lookspeed"], 0.43);
}

TEST_F(GunTest, TheLevelEndShowsTheTimeStopsTheClockAndEscapeLeadsToTheMenu) {
    const auto d = play(room, "levelend.script.json");
    ASSERT_EQ(d.size(), 7u);
    EXPECT_FALSE(object(d[0], "GameCanvas/LevelEnd")["active"].get<bool>());
    EXPECT_TRUE(object(d[0], "GameCanvas/Running")["active"].get<bool>());
    struct Case {
        size_t line;
        const char* text;
    };
    for (const Case& c : {Case{1, "0:00.00"}, Case{2, "1:05.00"}, Case{3, "2:05.50"}}) {
        const json& l = d[c.line];
        EXPECT_EQ(object(l, "GameCanvas/LevelEnd/TimeText")["components"]["Text"]["text"], c.text);
        EXPECT_TRUE(object(l, "GameCanvas/LevelEnd")["active"].get<bool>());
        EXPECT_FALSE(object(l, "GameCanvas/Running")["active"].get<bool>());
        EXPECT_FALSE(object(l, "GameCanvas")["components"]["VirtualJoystick"]["enabled"].get<bool>());
        EXPECT_FALSE(object(l, "Player")["components"]["FirstPersonController"]["enabled"].get<bool>());
        EXPECT_EQ(l["log"], json::parse(R"(["Saving"])"));
    }
    // Eleven frames later the clock still reads 125.5 and the label keeps fading.
    EXPECT_EQ(object(d[4], "GameCanvas")["components"]["GameCanvas"]["time"], 125.5);
    EXPECT_LT(
        object(d[4], "GameCanvas/LevelEnd/TapToContinueText")["components"]["Text"]["color"][3].get<double>(),
        object(d[3], "GameCanvas/LevelEnd/TapToContinueText")["components"]["Text"]["color"][3]
            .get<double>());
    EXPECT_EQ(d[5]["scene"], "LoadingScene");
    EXPECT_EQ(d[5]["static"]["VantrelGames"]["scenetoload"], "MainMenuScene");
}

TEST_F(GunTest, ALaunchCarriesThePlayerAlongMovevUntilItLands) {
    const auto d = play(room, "launch.script.json");
    ASSERT_EQ(d.size(), 51u);
    size_t landed = 0;
    for (size_t i = 1; i < d.size() && !landed; ++i) {
        const json& p = object(d[i], "Player");
        if (p["components"]["Player"]["movev"] == json::parse("[0.0, 0.0, 0.0]"))
            landed = i;
        else
            EXPECT_NEAR(p["position"][2].get<double>() -
                            object(d[i - 1], "Player")["position"][2].get<double>(),
                        0.08, 1e-4)
                << i;
    }
    ASSERT_GT(landed, 10u) << "flew for a while";
    EXPECT_NEAR(object(d[landed], "Player")["position"][1].get<double>(), 0.94, 0.02) << "on the floor";
    for (size_t i = landed; i < d.size(); ++i)
        EXPECT_EQ(object(d[i], "Player")["position"], object(d[landed], "Player")["position"]);
}

} // namespace

namespace {

TEST_F(GunTest, TheRunnerSwitchesObjectsAndComponentsOffAndOn) {
    const auto d = play(room, "switch.script.json");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FALSE(object(d[0], "Cube")["activeSelf"].get<bool>());
    EXPECT_FALSE(object(d[0], "GameCanvas")["components"]["VirtualJoystick"]["enabled"].get<bool>());
    EXPECT_TRUE(object(d[1], "Cube")["activeSelf"].get<bool>());
    EXPECT_TRUE(object(d[1], "GameCanvas")["components"]["VirtualJoystick"]["enabled"].get<bool>());

    struct Case {
        const char* action;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"frame": 1, "do": "set", "object": "Cube", "field": "active", "value": 1})",
         "\"active\" takes true or false"},
        {R"({"frame": 1, "do": "set", "object": "Nope", "field": "active", "value": true})",
         "no object 'Nope'"},
        {R"({"frame": 1, "do": "set", "object": "Cube", "component": "BoxCollider", "field": "enabled", "value": "no"})",
         "\"enabled\" takes true or false"},
    };
    for (const Case& c : cases) {
        const fs::path script = m_dir / "bad.json";
        std::ofstream(script) << "[" << c.action << "]";
        const std::string cmd = std::string(GW_GAME_BINARY) +
                                " --headless --size 64x64 --frames 3 --dt 0.02 --scene " + room +
                                " --script " + script.string() + " --settings-dir " + (m_dir / "s").string() +
                                " 2>" + (m_dir / "err.txt").string() + " >/dev/null";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 4) << c.action;
        std::ifstream in(m_dir / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_NE(ss.str().find(c.reason), std::string::npos) << ss.str();
    }
}

} // namespace

namespace {

/// The level's kept screenshot scripts write into this test's folder.
std::string withShotDir(const std::string& script, const fs::path& dir) {
    std::ifstream in(source("tests/scenarios/gun/" + script));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    for (size_t at; (at = text.find("SHOT_DIR")) != std::string::npos;)
        text.replace(at, 8, dir.string());
    const fs::path out = dir / script;
    std::ofstream(out) << text;
    return out.string();
}

// Held, the cube blends over what lies behind it: at eye height on the crosshair, in front of the east
// wall, its pixels change when the wall behind it goes (the sky shows through) and differ from the sky
// alone (the cube is still drawn).
TEST_F(GunTest, TheSceneBehindAHeldCubeShowsThroughIt) {
    const fs::path shots = m_dir / "shots";
    fs::create_directories(shots);
    const auto d = play(room, withShotDir("seethrough.script.json", shots));
    ASSERT_FALSE(d.empty());
    ASSERT_EQ(object(d[0], "Player")["components"]["Player"]["objectgrabbed"]["path"], "Cube");

    /// Mean colour (0 to 255 a channel) of the cube's upper part, clear of the crosshair and the gun.
    const auto mean = [&](const char* png) {
        engine::ImageResult shot = engine::loadImage((shots / png).string());
        EXPECT_TRUE(shot.ok()) << png << ": " << shot.error;
        double sum[3] = {0, 0, 0};
        int n = 0;
        const engine::Image& img = shot.image;
        for (int y = img.height * 102 / 180; y < img.height * 118 / 180; ++y) // rows from the bottom
            for (int x = img.width * 136 / 320; x < img.width * 184 / 320; ++x, ++n) {
                const engine::Color c = img.pixel(x, y);
                sum[0] += c.r * 255, sum[1] += c.g * 255, sum[2] += c.b * 255;
            }
        return std::array<double, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    const auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    const auto wall = mean("wall.png"), sky = mean("sky.png"), bare = mean("nocube.png");
    EXPECT_GT(distance(wall, sky), 30) << "the wall behind the held cube does not show through it";
    EXPECT_GT(distance(sky, bare), 20) << "the held cube is not drawn over the sky";
}

TEST_F(GunTest, OnTheFirstLevelTwoShotsOpenBothPortalsAndTheLevelRendersBothViews) {
    const fs::path shots = m_dir / "shots";
    fs::create_directories(shots);
    const std::string script = withShotDir("level1_shots.script.json", shots);
    const auto d = play("Level1Scene", script);
    ASSERT_EQ(d.size(), 2u);
    for (int n : {1, 2}) {
        const json& p = object(d[0], "Portals/Portal" + std::to_string(n));
        EXPECT_NEAR(p["position"][0].get<double>(), -5.9, 0.002) << "0.1 out of the west walls";
        EXPECT_NEAR(forwardOf(p).x, -1.0, 1e-4);
        EXPECT_NEAR(upOf(p).y, 1.0, 1e-4);
        EXPECT_TRUE(live(d[0], n));
    }
    // Each live surface renders the view its partner shows.
    EXPECT_GE(d[0]["render"]["cameraRenders"].get<int>(), 2);
    for (const char* png :
         {"level1_both_portals.png", "level1_through_first.png", "level1_through_second.png"})
        EXPECT_GT(fs::file_size(shots / png), 10000u) << png;
}

TEST_F(GunTest, OnTheFirstLevelTheOnScreenButtonsShootTheStickWalksThroughAndJumpJumps) {
    const fs::path shots = m_dir / "shots";
    fs::create_directories(shots);
    const std::string script = withShotDir("level1_play.script.json", shots);
    const auto d = play("Level1Scene", script); // the taps are at the buttons of a 320 x 180 screen
    ASSERT_EQ(d.size(), 5u);
    // The first button placed the first portal on the start room's wall, the second the far room's.
    EXPECT_TRUE(placed(d[0], 1));
    EXPECT_FALSE(live(d[0], 1));
    // The rooms are told apart by z: the start room's wall is near -4, the far room lies beyond 8.
    // The same limit shows below that the player has crossed.
    EXPECT_NEAR(object(d[1], "Portals/Portal1")["position"][2].get<double>(), -4.0, 0.1);
    EXPECT_GT(object(d[1], "Portals/Portal2")["position"][2].get<double>(), 8.0);
    EXPECT_TRUE(live(d[1], 1) && live(d[1], 2));
    // Walking into the first portal with the stick brings the player out in the far room, itself again.
    const json& across = object(d[2], "Player");
    EXPECT_GT(across["position"][2].get<double>(), 8.0);
    EXPECT_GT(across["position"][0].get<double>(), -5.5);
    EXPECT_EQ(across["layer"], 0);
    // The jump button lifts the player.
    double before = 0, after = 0;
    for (const auto& o : d[2]["objects"])
        if (o["tag"] == "Player") before = o["position"][1];
    for (const auto& o : d[3]["objects"])
        if (o["tag"] == "Player") after = o["position"][1];
    EXPECT_GT(after, before + 0.2);
}

} // namespace

namespace {

TEST_F(GunTest, OnTheFirstLevelADiveIntoTheFloorPortalThrowsThePlayerOntoTheExitLedge) {
    const auto d = play("Level1Scene", "level1_launch.script.json");
    ASSERT_EQ(d.size(), 33u);
    // Both portals lie in floors, faces up: the first at the bottom of the pit, the second below the ledge.
    for (int n : {1, 2}) {
        const json& p = object(d[0], "Portals/Portal" + std::to_string(n));
        EXPECT_NEAR(forwardOf(p).y, -1.0, 1e-4);
        EXPECT_TRUE(live(d[0], n));
    }
    EXPECT_NEAR(object(d[0], "Portals/Portal1")["position"][1].get<double>(), -2.9, 0.002);
    EXPECT_NEAR(object(d[0], "Portals/Portal2")["position"][1].get<double>(), 0.1, 0.002);

    // Thrown up at three times the fall speed, carried until it lands on the ledge, then into the exit.
    double highest = -10, launch = 0;
    size_t landed = 0;
    for (size_t i = 1; i + 1 < d.size(); ++i) {
        const json* player = nullptr;
        for (const auto& o : d[i]["objects"])
            if (o["tag"] == "Player") player = &o;
        ASSERT_TRUE(player);
        launch = std::max(launch, (*player)["components"]["Player"]["movev"][1].get<double>());
        highest = std::max(highest, (*player)["position"][1].get<double>());
        if (!landed && launch > 0 && (*player)["components"]["Player"]["movev"][1] == 0.0) landed = i;
    }
    EXPECT_GT(launch, 15.0);
    ASSERT_GT(landed, 0u);
    EXPECT_GT(object(d[landed], "Player")["position"][1].get<double>(), 5.0) << "grounded at the ledge's rim";
    EXPECT_NEAR(object(d.back(), "Player")["position"][1].get<double>(), 5.94, 0.01)
        << "standing on the ledge";
    EXPECT_LT(highest, 7.0);
    EXPECT_TRUE(object(d.back(), "GameCanvas")["components"]["GameCanvas"]["levelended"].get<bool>());
    EXPECT_TRUE(object(d.back(), "GameCanvas/LevelEnd")["active"].get<bool>());
}

} // namespace

namespace {

TEST_F(GunTest, OnTheFirstLevelTheHeldCubeComesThroughThePortalWithThePlayer) {
    const auto d = play("Level1Scene", "level1_carry.script.json");
    ASSERT_EQ(d.size(), 16u);
    const json& before = d[2];
    EXPECT_EQ(object(before, "Player")["components"]["Player"]["objectgrabbed"]["path"], "Cube");
    EXPECT_LT(object(before, "Cube")["position"][2].get<double>(), 4.0) << "starts in the first room";
    const json& after = d.back();
    EXPECT_GT(object(after, "Player")["position"][2].get<double>(), 8.0);
    EXPECT_GT(object(after, "Cube")["position"][2].get<double>(), 8.0) << "carried into the far room";
    EXPECT_EQ(object(after, "Cube")["layer"], 24);
    EXPECT_EQ(object(after, "Player")["components"]["Player"]["objectgrabbed"]["path"], "Cube");
}

} // namespace
