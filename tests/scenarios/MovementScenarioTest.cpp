// Walking into what stops the player, through the runner: pushed against a knee-high ledge or the side of
// a block the player comes to a dead stop, frame after frame, with no head bob and no footsteps.
#include "ScenarioRun.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

using nlohmann::json;
using namespace scenario;

namespace {

struct Push {
    const char* name;
    const char* scene; // below tests/scenes/movement
    const char* dt;    // frame time
    int frames;        // 5 s of pushing in all
    double stopZ;      // where the player's centre rests, short of the face at z = -3
};

class MovementScenario : public ::testing::TestWithParam<Push> {
protected:
    void SetUp() override {
        // The process id too: other checkouts on the machine may run the same test at the same time.
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_move_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    /// Two runs, each dumping every frame from `from` on; they must give the same dump.
    std::vector<json> runTwice(const Push& p, int from) {
        json script = json::parse(readText(source("tests/scenarios/movement_push.script.json")));
        for (int f = from; f <= p.frames; ++f)
            script.push_back({{"frame", f}, {"do", "dump"}});
        const fs::path scriptPath = m_dir / "script.json";
        std::ofstream(scriptPath) << script.dump();
        std::vector<json> dumps[2];
        for (int run = 0; run < 2; ++run) {
            const fs::path dump = m_dir / ("run" + std::to_string(run) + ".jsonl");
            const std::string args = "--headless --size 640x360 --seed 3 --dt " + std::string(p.dt) +
                                     " --frames " + std::to_string(p.frames) + " --scene " +
                                     source(std::string("tests/scenes/movement/") + p.scene) + " --script " +
                                     scriptPath.string() + " --dump " + dump.string() + " --settings-dir " +
                                     (m_dir / ("s" + std::to_string(run))).string();
            EXPECT_EQ(runGame(args, m_dir / "err.txt"), 0) << readText(m_dir / "err.txt");
            dumps[run] = readDump(dump);
        }
        EXPECT_FALSE(dumps[0].empty());
        EXPECT_TRUE(dumps[0] == dumps[1]) << "two runs differ";
        return dumps[0];
    }
    fs::path m_dir;
};

double at(const json& v, int i) {
    return v[i].get<double>();
}

TEST_P(MovementScenario, PushedIntoItThePlayerStopsDeadWithNoBobAndNoFootsteps) {
    const Push& p = GetParam();
    // From 2 s on: the player reached the face well before, walking 3 m at up to 5 m/s.
    const double dt = std::stod(p.dt);
    const int from = static_cast<int>(std::lround(2.0 / dt));
    const std::vector<json> lines = runTwice(p, from);
    ASSERT_GT(lines.size(), 10u);
    double worst = 0, worstCamera = 0;
    int footsteps = 0;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) { // the last line is the final dump, a repeat
        const json* a = object(lines[i - 1], "Player");
        const json* b = object(lines[i], "Player");
        const json* ca = object(lines[i - 1], "Player/Main Camera");
        const json* cb = object(lines[i], "Player/Main Camera");
        ASSERT_TRUE(a && b && ca && cb);
        for (int k = 0; k < 3; ++k) {
            worst = std::max(worst, std::fabs(at((*b)["position"], k) - at((*a)["position"], k)));
            worstCamera =
                std::max(worstCamera, std::fabs(at((*cb)["position"], k) - at((*ca)["position"], k)));
        }
        const json& clips = lines[i]["audio"]["startedClips"];
        footsteps += static_cast<int>(std::count(clips.begin(), clips.end(), json("footstep1")));
        EXPECT_EQ(component(lines[i], "Player", "FirstPersonController")["m_StepCycle"],
                  component(lines[i - 1], "Player", "FirstPersonController")["m_StepCycle"])
            << "frame " << lines[i]["frame"];
    }
    const json* last = object(lines.back(), "Player");
    ASSERT_TRUE(last);
    EXPECT_NEAR(at((*last)["position"], 2), p.stopZ, 5e-3);
    EXPECT_LT(worst, 1e-3) << "shakes";
    EXPECT_EQ(worstCamera, 0.0) << "the head bobs";
    EXPECT_EQ(footsteps, 0);
}

// The player's capsule: radius 0.4, skin 0.04, so it rests 0.44 short of the face.
INSTANTIATE_TEST_SUITE_P(Scenario, MovementScenario,
                         ::testing::Values(Push{"ledge_50hz", "KneeLedge.json", "0.02", 250, -3.44},
                                           Push{"ledge_20hz", "KneeLedge.json", "0.05", 100, -3.44},
                                           Push{"block_50hz", "Block.json", "0.02", 250, -3.44},
                                           Push{"block_60hz", "Block.json", "0.016666668", 300, -3.44}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
