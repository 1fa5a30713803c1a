// Level mechanisms played through the game binary: small scenes, scripted, each run twice for the same dump.
#include "ScenarioRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

std::vector<json> readDump(const fs::path& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

const json& object(const json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return o;
    static const json none;
    ADD_FAILURE() << "no object " << path << " at frame " << line["frame"];
    return none;
}
bool has(const json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return true;
    return false;
}
double coord(const json& line, const std::string& path, int axis) {
    const json& o = object(line, path);
    return o.is_null() ? NAN : o["position"][axis].get<double>();
}
std::vector<const json*> named(const json& line, const std::string& name) {
    std::vector<const json*> out;
    for (const auto& o : line["objects"])
        if (o["name"] == name) out.push_back(&o);
    return out;
}
int count(const json& list, const std::string& text) {
    return static_cast<int>(std::count(list.begin(), list.end(), json(text)));
}

class MechanismScenario : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs of the suite from different checkouts on one machine apart.
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_mech_" + std::to_string(getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }

    /// Runs scene `scene` (a file of tests/scenes/mechanisms, or a level by name) with script `script` twice,
    /// each with a fresh settings store, and checks that the two dumps are the same; returns the first.
    std::vector<json> runTwice(const std::string& scene, const std::string& script, int frames) {
        std::vector<json> dumps[2];
        for (int run = 0; run < 2; ++run) {
            const fs::path dump = m_dir / ("run" + std::to_string(run) + ".jsonl");
            const fs::path settings = m_dir / ("settings" + std::to_string(run));
            fs::remove_all(settings);
            const std::string cmd =
                std::string(GW_GAME_BINARY) + " --headless --size 160x90 --dt 0.02 --seed 3" + " --frames " +
                std::to_string(frames) + " --scene " +
                (scene.ends_with(".json") ? source("tests/scenes/mechanisms/" + scene) : scene) +
                " --script " + source("tests/scenarios/" + script) + " --dump " + dump.string() +
                " --settings-dir " + settings.string() + " >/dev/null 2>" + (m_dir / "stderr.txt").string();
            const int raw = std::system(cmd.c_str());
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd << "\nits stderr:\n"
                                                                 << scenario::readText(m_dir / "stderr.txt");
            dumps[run] = readDump(dump);
        }
        EXPECT_FALSE(dumps[0].empty());
        EXPECT_TRUE(dumps[0] == dumps[1]) << "two runs of " << script << " differ";
        return dumps[0];
    }
    std::string settingsText(int run) {
        std::ifstream in(m_dir / ("settings" + std::to_string(run)) / "settings.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path m_dir;
};

// Panel and lift offsets of a door from its own position (its parts are unrotated below it).
struct DoorPose {
    double left, right, lift;
};
DoorPose doorPose(const json& line, const std::string& door) {
    const double x = coord(line, door, 0), y = coord(line, door, 1);
    return {coord(line, door + "/PanelLeft", 0) - x, coord(line, door + "/PanelRight", 0) - x,
            coord(line, door + "/Lift", 1) - y};
}
void expectClosed(const json& line, const std::string& door) {
    const DoorPose p = doorPose(line, door);
    EXPECT_NEAR(p.left, 0.0, 1e-5) << door << " at frame " << line["frame"];
    EXPECT_NEAR(p.right, 0.0, 1e-5) << door << " at frame " << line["frame"];
    EXPECT_NEAR(p.lift, 1.21, 1e-5) << door << " at frame " << line["frame"];
}
void expectOpen(const json& line, const std::string& door) {
    const DoorPose p = doorPose(line, door);
    EXPECT_NEAR(p.left, -3.0, 1e-5) << door << " at frame " << line["frame"];
    EXPECT_NEAR(p.right, 3.0, 1e-5) << door << " at frame " << line["frame"];
    EXPECT_NEAR(p.lift, 5.2, 1e-5) << door << " at frame " << line["frame"];
}
double plateHeight(const json& line) {
    return coord(line, "Switch/Plate", 1) - coord(line, "Switch", 1);
}

TEST_F(MechanismScenario, CubesOnAPlateWorkEveryDoorWithItsIdAndThePlayerDoesNot) {
    const auto d = runTwice("Switches.json", "mechanisms_switches.script.json", 300);
    ASSERT_EQ(d.size(), 10u);

    // The player has stood on the plate since the start: nothing moved, nothing sounded.
    EXPECT_NEAR(coord(d[0], "Player", 0), 0.0, 1e-3);
    EXPECT_NEAR(plateHeight(d[0]), 0.084, 1e-6);
    for (const char* door : {"DoorA", "DoorB", "DoorOther"})
        expectClosed(d[0], door);
    EXPECT_EQ(d[0]["audio"]["startedClips"], json::array());

    // A cube dropped on the plate: both doors with the switch's id start at once, each with its sound; the
    // switch's own source is restarted for each of them within the one event, so it is heard once.
    const json& pressed = d[1]["audio"]["startedClips"];
    EXPECT_EQ(count(pressed, "switch_press"), 2) << pressed;
    EXPECT_EQ(count(pressed, "door"), 2) << pressed;
    EXPECT_EQ(pressed.size(), 4u) << pressed;
    EXPECT_LT(doorPose(d[1], "DoorA").left, -0.05);
    EXPECT_NEAR(doorPose(d[1], "DoorA").left, doorPose(d[1], "DoorB").left, 1e-5);
    expectClosed(d[1], "DoorOther");
    EXPECT_EQ(d[2]["audio"]["startedClips"], json::array()) << "no sound while the cube rests";

    // Fully open: every part put exactly on its limit; the plate rests pressed.
    expectOpen(d[3], "DoorA");
    expectOpen(d[3], "DoorB");
    expectClosed(d[3], "DoorOther");
    EXPECT_NEAR(plateHeight(d[3]), 0.018, 1e-6);

    // A second cube arrives (the state is set again), then is taken away while the first still stands on
    // the plate: the plate rises and the doors close and stay closed.
    EXPECT_EQ(count(d[4]["audio"]["startedClips"], "switch_press"), 2);
    EXPECT_EQ(count(d[5]["audio"]["startedClips"], "switch_release"), 2);
    EXPECT_TRUE(object(d[5], "Switch/Plate")["components"]["ActualButton"]["goingup"].get<bool>());
    expectClosed(d[6], "DoorA");
    expectClosed(d[6], "DoorB");
    EXPECT_NEAR(plateHeight(d[6]), 0.084, 1e-6);
    EXPECT_NEAR(coord(d[6], "Cube1", 0), -0.45, 0.1) << "the first cube is still on the plate";
    EXPECT_GT(coord(d[6], "Cube1", 1), 0.4);

    // Pressed again and released after 0.2 s: the parts turn back from where they were (about 1 unit
    // out), never having reached the open limits, at 5 units per second.
    const DoorPose mid = doorPose(d[7], "DoorA"), back = doorPose(d[8], "DoorA");
    EXPECT_NEAR(mid.left, -1.0, 0.11);
    EXPECT_NEAR(mid.lift - 1.21, -mid.left, 1e-4);
    EXPECT_NEAR(back.left - mid.left, 0.5, 0.11);
    EXPECT_NEAR(back.right, -back.left, 1e-5);
    expectClosed(d[9], "DoorA");
    expectClosed(d[9], "DoorB");
}

TEST_F(MechanismScenario, ABallTurnsAtAWallByItsForwardAxisAndPowersThePlatformsOfItsReceiver) {
    const auto d = runTwice("Energy.json", "mechanisms_energy.script.json", 300);
    ASSERT_EQ(d.size(), 6u);
    auto ball = [](const json& line) {
        std::vector<const json*> balls;
        for (const auto& o : line["objects"])
            if (o["tag"] == "EnergyBall" && o["path"].get<std::string>().find('/') == std::string::npos)
                balls.push_back(&o);
        EXPECT_EQ(balls.size(), 1u) << "at frame " << line["frame"];
        return balls.empty() ? json() : *balls[0];
    };
    auto velocity = [&](const json& a, const json& b) {
        const json pa = ball(a)["position"], pb = ball(b)["position"];
        const double t = (b["frame"].get<double>() - a["frame"].get<double>()) * 0.02;
        return std::vector<double>{(pb[0].get<double>() - pa[0].get<double>()) / t,
                                   (pb[1].get<double>() - pa[1].get<double>()) / t,
                                   (pb[2].get<double>() - pa[2].get<double>()) / t};
    };
    // The first ball leaves at once along the emitter's forward axis (+x), at 4 m/s, on layer 21.
    EXPECT_EQ(ball(d[0])["layer"], 21);
    auto v = velocity(d[0], d[1]);
    EXPECT_NEAR(v[0], 4.0, 1e-3);
    EXPECT_NEAR(v[2], 0.0, 1e-3);
    // After the wall turned 45 degrees: the opposite of the wall's forward axis (-0.707, 0, -0.707), not
    // the mirror direction (0, 0, 1); the speed is kept.
    v = velocity(d[2], d[3]);
    EXPECT_NEAR(v[0], -4.0 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(v[1], 0.0, 1e-3);
    EXPECT_NEAR(v[2], -4.0 * std::sqrt(0.5), 1e-3);

    // At the receiver: the ball is gone, the sound played once, every moving platform's name was logged,
    // and only the platforms with the receiver's id were powered.
    const json& after = d[4];
    for (const auto& o : after["objects"])
        EXPECT_NE(o["tag"], "EnergyBall") << o["path"];
    EXPECT_EQ(count(after["audio"]["startedClips"], "energy"), 1);
    EXPECT_EQ(count(after["log"], "Lift"), 1) << after["log"];
    EXPECT_EQ(count(after["log"], "LiftOther"), 1) << after["log"];
    EXPECT_TRUE(object(after, "Lift")["components"]["MovingPlatform"]["ison"].get<bool>());
    EXPECT_FALSE(object(after, "LiftOther")["components"]["MovingPlatform"]["ison"].get<bool>());
    EXPECT_GT(coord(after, "Lift", 1), 0.1);
    EXPECT_GT(coord(after, "Riser", 2), 12.1);
    EXPECT_EQ(coord(after, "RiserOther", 2), 12.0);
    EXPECT_EQ(coord(after, "LiftOther", 1), 0.0);
    // Two seconds on, both powered platforms travel at 1 unit per second.
    EXPECT_NEAR(coord(d[5], "Lift", 1) - coord(after, "Lift", 1), 2.0, 1e-3);
    EXPECT_NEAR(coord(d[5], "Riser", 2) - coord(after, "Riser", 2), 2.0, 1e-3);
}

TEST_F(MechanismScenario, APoweredLiftShuttlesTenUnitsEachWayCarryingACubeAndThePlayerSteadily) {
    const auto d = runTwice("Platforms.json", "mechanisms_platforms.script.json", 1200);
    ASSERT_GT(d.size(), 100u);
    auto at = [&](int frame) -> const json& {
        for (const json& l : d)
            if (l["frame"] == frame) return l;
        ADD_FAILURE() << "no dump of frame " << frame;
        return d.front();
    };
    // Riders are children of the lift from the start; the cube beside it is not.
    EXPECT_TRUE(has(d[0], "Lift/Player"));
    EXPECT_TRUE(has(d[0], "Lift/Rider"));
    EXPECT_TRUE(has(d[0], "Bystander"));

    // Up from 0 to 10 in 10 s, down to 0 in the next 10 s, then up again.
    EXPECT_EQ(coord(at(9), "Lift", 1), 0.0);
    EXPECT_NEAR(coord(at(259), "Lift", 1), 5.0, 1e-3);
    EXPECT_EQ(coord(at(509), "Lift", 1), 10.0);
    EXPECT_NEAR(coord(at(510), "Lift", 1), 9.98, 1e-4);
    EXPECT_NEAR(coord(at(759), "Lift", 1), 5.0, 1e-3);
    EXPECT_EQ(coord(at(1009), "Lift", 1), 0.0);
    EXPECT_NEAR(coord(at(1010), "Lift", 1), 0.02, 1e-4);

    // Frame by frame, going up, at the top, going down and at the bottom: the riders keep their place
    // on the deck (no jitter, no sinking, no sliding).
    const json& first = at(9);
    const double liftY0 = coord(first, "Lift", 1);
    for (const char* rider : {"Lift/Player", "Lift/Rider"}) {
        double worst = 0.0;
        int frames = 0;
        for (const json& l : d) {
            if (l["frame"].get<int>() < 10) continue;
            ++frames;
            for (int axis = 0; axis < 3; ++axis) {
                const double rel = coord(l, rider, axis) - coord(l, "Lift", axis);
                const double rel0 =
                    coord(first, rider, axis) - (axis == 1 ? liftY0 : coord(first, "Lift", axis));
                worst = std::max(worst, std::abs(rel - rel0));
            }
        }
        EXPECT_GT(frames, 100);
        EXPECT_LT(worst, 1e-3) << rider << " moved on the deck";
    }
    for (size_t i = 1; i < d.size(); ++i) {
        if (d[i]["frame"].get<int>() != d[i - 1]["frame"].get<int>() + 1 || d[i]["frame"].get<int>() < 11)
            continue;
        const double lift = coord(d[i], "Lift", 1) - coord(d[i - 1], "Lift", 1);
        EXPECT_NEAR(std::abs(lift), 0.02, 1e-4) << "frame " << d[i]["frame"];
        for (const char* rider : {"Lift/Player", "Lift/Rider"})
            EXPECT_NEAR(coord(d[i], rider, 1) - coord(d[i - 1], rider, 1), lift, 1e-4)
                << rider << " frame " << d[i]["frame"];
    }
    EXPECT_NEAR(coord(d.back(), "Bystander", 1), 0.4, 1e-3);

    // The rising platform, activated twice 0.4 s apart, is exactly 5 ahead well before 5 s have passed,
    // and a third activation after it arrived changes nothing.
    EXPECT_GT(coord(at(99), "Riser", 2), 0.2 * 4.5);
    EXPECT_LT(coord(at(99), "Riser", 2), 5.0);
    EXPECT_EQ(coord(at(149), "Riser", 2), 5.0);
    EXPECT_EQ(coord(at(304), "Riser", 2), 5.0);
    EXPECT_EQ(coord(d.back(), "Riser", 2), 5.0);
}

TEST_F(MechanismScenario, TheDispenserCyclesAtStartOnARequestDropsASecondAndRefillsAfterARemoval) {
    const auto d = runTwice("Dispenser.json", "mechanisms_dispenser.script.json", 500);
    ASSERT_EQ(d.size(), 8u);
    auto running = [](const json& l) {
        return object(l, "Dispenser")["components"]["CubeGenerator"]["newcuberunning"].get<bool>();
    };
    auto doorZ = [](const json& l, const char* door) {
        return coord(l, std::string("Dispenser/") + door, 2) - coord(l, "Dispenser", 2);
    };
    auto cubes = [](const json& l) { return named(l, "Cube"); };
    auto inside = [](const json* c) {
        const json& p = (*c)["position"];
        return std::abs(p[0].get<double>()) < 0.2 && std::abs(p[2].get<double>()) < 0.2 &&
               std::abs(p[1].get<double>() - 2.47) < 0.05;
    };

    // Level start: a cycle with nothing inside; the doors slide apart along their own z.
    EXPECT_TRUE(running(d[0]));
    EXPECT_TRUE(cubes(d[0]).empty());
    EXPECT_NEAR(doorZ(d[1], "CGDoorL"), 0.24, 0.021);
    EXPECT_NEAR(doorZ(d[1], "CGDoorR"), -doorZ(d[1], "CGDoorL"), 1e-6);
    EXPECT_EQ(coord(d[1], "Dispenser/CGDoorL", 0), 0.0);
    // About 2 s later: doors exactly shut, the first cube loaded inside.
    EXPECT_FALSE(running(d[2]));
    EXPECT_EQ(doorZ(d[2], "CGDoorL"), 0.0);
    EXPECT_EQ(doorZ(d[2], "CGDoorR"), 0.0);
    ASSERT_EQ(cubes(d[2]).size(), 1u);
    EXPECT_TRUE(inside(cubes(d[2])[0]));
    EXPECT_EQ((*cubes(d[2])[0])["tag"], "Box");

    // The player walks into the request volume: a cycle starts at once; walking in again while it runs
    // is dropped, so the level gains one cube, not two.
    EXPECT_TRUE(running(d[3]));
    EXPECT_TRUE(running(d[4]));
    EXPECT_FALSE(running(d[5]));
    ASSERT_EQ(cubes(d[5]).size(), 2u);
    int held = 0, released = 0;
    for (const json* c : cubes(d[5])) {
        held += inside(c) ? 1 : 0;
        released += (*c)["position"][1].get<double>() < 0.5 ? 1 : 0;
    }
    EXPECT_EQ(held, 1);
    EXPECT_EQ(released, 1);

    // A cube thrown into the removal volume is gone at once and a cycle starts in the same frame; when it
    // ends the held cube is out and a new one is inside.
    EXPECT_TRUE(has(d[5], "Crate"));
    EXPECT_FALSE(has(d[6], "Crate"));
    EXPECT_TRUE(running(d[6]));
    EXPECT_FALSE(running(d[7]));
    ASSERT_EQ(cubes(d[7]).size(), 3u);
    held = 0;
    for (const json* c : cubes(d[7]))
        held += inside(c) ? 1 : 0;
    EXPECT_EQ(held, 1);
}

TEST_F(MechanismScenario, TheExitEndsTheLevelCountsAndSavesAndTheFallOutVolumeReturnsThePlayer) {
    const auto d = runTwice("ExitAndFallOut.json", "mechanisms_exit.script.json", 100);
    ASSERT_EQ(d.size(), 4u);
    auto ps = [](const json& l) { return l["static"]["VantrelGames"]["ps"]; };

    // A cube through the exit does nothing to it; one in the fall-out volume could never be fetched, so it
    // comes back where the level placed it.
    EXPECT_EQ(ps(d[0])["numoflevelcompletions"], 0);
    EXPECT_NEAR(coord(d[0], "Crate", 0), 3.0, 0.05);
    EXPECT_NEAR(coord(d[0], "Crate", 1), 0.4, 0.05);
    EXPECT_NEAR(coord(d[0], "Crate", 2), 0.0, 0.05);

    // The player dropped into the fall-out volume is back at the start, on layer 0.
    EXPECT_NEAR(coord(d[1], "Player", 0), 0.0, 1e-3);
    EXPECT_NEAR(coord(d[1], "Player", 1), 0.94, 0.05);
    EXPECT_NEAR(coord(d[1], "Player", 2), -4.0, 1e-3);
    EXPECT_EQ(object(d[1], "Player")["layer"], 0);

    // Into the exit: the level ends, one completion is counted, the level being played (3) is marked,
    // the win clip plays and the record is saved (the level end saves first, the exit after it).
    const json& end = d[2];
    EXPECT_TRUE(object(end, "GameCanvas")["components"]["GameCanvas"]["levelended"].get<bool>());
    EXPECT_EQ(ps(end)["numoflevelcompletions"], 1);
    EXPECT_EQ(ps(end)["level3completed"], true);
    EXPECT_EQ(ps(end)["level1completed"], false);
    EXPECT_EQ(count(end["audio"]["startedClips"], "win"), 1);
    EXPECT_EQ(count(end["log"], "Saving"), 2) << end["log"];
    EXPECT_EQ(ps(d[3])["numoflevelcompletions"], 1) << "standing in the exit counts once";

    const json store = json::parse(settingsText(0));
    const json record = json::parse(store["playersavings"].get<std::string>());
    EXPECT_EQ(record["numoflevelcompletions"], 1);
    EXPECT_EQ(record["level3completed"], true);
}

TEST_F(MechanismScenario, ABallCrossesAPortalPairAtFullSpeedWithoutTurningAtTheWallAndPowersBothPlatforms) {
    const auto d = runTwice("BallCrossing.json", "mechanisms_ballcrossing.script.json", 300);
    ASSERT_EQ(d.size(), 51u);
    // The ball leaves the emitter along +z towards the first portal in the north wall and comes out of
    // the second, in the west wall, along +x: every sample of its path lies on one of the two lines.
    int before = 0, after = 0, gone = 0;
    double lastZ = -1.0, lastX = -100.0;
    int lastFrame = 0;
    bool crossed = false;
    for (const json& l : d) {
        const json* ball = nullptr;
        for (const auto& o : l["objects"])
            if (o["tag"] == "EnergyBall" &&
                o["path"].get<std::string>().find("CloneTarnick") == std::string::npos &&
                o["path"].get<std::string>().find('/') == std::string::npos)
                ball = &o;
        if (!ball) {
            ++gone;
            continue;
        }
        const json& p = (*ball)["position"];
        const double x = p[0].get<double>(), y = p[1].get<double>(), z = p[2].get<double>();
        const int frame = l["frame"].get<int>();
        EXPECT_NEAR(y, 1.13, 1e-4) << "frame " << frame;
        if (!crossed && x > -1.0) {
            EXPECT_NEAR(x, 0.0, 1e-4) << "frame " << frame;
            if (before++ > 0) {
                EXPECT_NEAR((z - lastZ) / ((frame - lastFrame) * 0.02), 4.0, 1e-3) << "frame " << frame;
            }
            EXPECT_LT(z, 10.0) << "frame " << frame;
            lastZ = z;
        } else {
            crossed = true;
            EXPECT_NEAR(z, 0.0, 1e-3) << "frame " << frame;
            if (after++ > 0) {
                EXPECT_NEAR((x - lastX) / ((frame - lastFrame) * 0.02), 4.0, 1e-3) << "frame " << frame;
            }
            EXPECT_GT(x, -9.9) << "out of the wall, in the room";
            lastX = x;
        }
        lastFrame = frame;
    }
    EXPECT_GT(before, 10);
    EXPECT_GT(after, 10);
    EXPECT_GT(gone, 3);
    // The receiver beyond the second portal powered both platforms with its id.
    const json& end = d.back();
    EXPECT_TRUE(object(end, "Lift")["components"]["MovingPlatform"]["ison"].get<bool>());
    EXPECT_GT(coord(end, "Lift", 1), 0.3);
    EXPECT_GT(coord(end, "Riser", 2), -5.7);
    int energy = 0;
    for (const json& l : d)
        energy += count(l["audio"]["startedClips"], "energy");
    EXPECT_EQ(energy, 1);
}

const json* taggedPlayer(const json& line) {
    for (const auto& o : line["objects"])
        if (o["tag"] == "Player" && o["path"].get<std::string>().find('/') == std::string::npos) return &o;
    ADD_FAILURE() << "no player at frame " << line["frame"];
    return nullptr;
}
double playerAt(const json& line, int axis) {
    const json* p = taggedPlayer(line);
    return p ? (*p)["position"][axis].get<double>() : NAN;
}

TEST_F(MechanismScenario, TheFirstLevelPlayedFromStartToExitIsCountedMarkedAndSaved) {
    const auto d = runTwice("Level1Scene", "mechanisms_level1.script.json", 1000);
    ASSERT_EQ(d.size(), 22u);
    auto cube = [](const json& l) { return named(l, "Cube").empty() ? json() : *named(l, "Cube")[0]; };
    // Picked up in the start room (held cubes sit on layer 24), carried through the pair of west-wall
    // portals into the switch room, let go over the plate.
    EXPECT_EQ(cube(d[0])["layer"], 24);
    EXPECT_LT(playerAt(d[0], 2), 4.0);
    EXPECT_GT(playerAt(d[1], 2), 8.0) << "through the portals";
    EXPECT_EQ(cube(d[1])["layer"], 24) << "still held";
    EXPECT_GT(cube(d[1])["position"][2].get<double>(), 8.0);
    EXPECT_EQ(cube(d[2])["layer"], 13) << "let go";
    expectClosed(d[2], "Door");
    // On the plate: the plate is down, the door with the switch's id is open, with both sounds.
    EXPECT_NEAR(coord(d[3], "FloorSwitch/Plate", 1), 0.018, 1e-6);
    expectOpen(d[3], "Door");
    EXPECT_EQ(count(d[3]["audio"]["startedClips"], "switch_press"), 1);
    EXPECT_EQ(count(d[3]["audio"]["startedClips"], "door"), 1);
    // And the player walks through the doorway to the far side.
    EXPECT_GT(playerAt(d[4], 2), 21.0);
    EXPECT_NEAR(std::abs(playerAt(d[4], 0)), 0.5, 0.5);
    EXPECT_FALSE(object(d[4], "GameCanvas")["components"]["GameCanvas"]["levelended"].get<bool>());

    // Portals in the pit's floor and in the floor below the ledge; the dive throws the player up onto the
    // exit ledge, where the exit ends the level.
    EXPECT_LT(coord(d[5], "Portals/Portal1", 1), -2.0);
    EXPECT_NEAR(coord(d[5], "Portals/Portal2", 1), 0.1, 0.01);
    double lowest = 10.0;
    for (size_t i = 6; i < d.size(); ++i)
        lowest = std::min(lowest, playerAt(d[i], 1));
    EXPECT_LT(lowest, -2.0) << "down into the pit";
    const json& end = d.back();
    EXPECT_NEAR(playerAt(end, 1), 5.94, 0.02) << "standing on the ledge";
    EXPECT_TRUE(object(end, "GameCanvas")["components"]["GameCanvas"]["levelended"].get<bool>());
    const json ps = end["static"]["VantrelGames"]["ps"];
    EXPECT_EQ(ps["numoflevelcompletions"], 1);
    EXPECT_EQ(ps["level1completed"], true);
    int wins = 0;
    for (const json& l : d)
        wins += count(l["audio"]["startedClips"], "win");
    EXPECT_EQ(wins, 1);
    const json record = json::parse(json::parse(settingsText(0))["playersavings"].get<std::string>());
    EXPECT_EQ(record["numoflevelcompletions"], 1);
    EXPECT_EQ(record["level1completed"], true);
}

TEST_F(MechanismScenario, OnTheFirstLevelFallingIntoThePitReturnsThePlayerToTheStart) {
    const auto d = runTwice("Level1Scene", "mechanisms_level1_fallout.script.json", 200);
    ASSERT_EQ(d.size(), 9u);
    double lowest = 10.0;
    bool back = false;
    for (const json& l : d) {
        const double y = playerAt(l, 1), z = playerAt(l, 2);
        if (!back) lowest = std::min(lowest, y);
        if (z < -3.0) {
            back = true;
            EXPECT_NEAR(playerAt(l, 0), 0.0, 1e-3);
            EXPECT_NEAR(y, 0.94, 0.02);
            EXPECT_EQ((*taggedPlayer(l))["layer"], 0);
        }
    }
    EXPECT_LT(lowest, -0.5) << "it fell into the pit";
    EXPECT_TRUE(back) << "and came back at the start";
}

} // namespace
