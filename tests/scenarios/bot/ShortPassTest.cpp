// The random player's short pass: every level played for 40 s of game time with each of two seeds, every
// frame checked (tools/bot runs the long pass). A failure prints the broken rule and the command that replays
// it.
#include "ScenarioRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <tuple>

using namespace scenario;

namespace {

constexpr int kFrames = 2000;

class BotShortPass : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BotShortPass, PlaysTheLevelKeepingEveryRule) {
    const auto [level, seed] = GetParam();
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("gw_botpass_" + std::to_string(level) + "_" + std::to_string(seed) +
                                          "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // As tools/bot runs it: the software GL driver's rasteriser threads race the main thread over their
    // fences and corrupt the heap now and then.
    ::setenv("LP_NUM_THREADS", "0", 0);
    const std::string kept = (dir / "kept.script.json").string();
    const std::string common =
        "--headless --size 320x180 --dt 0.02 --scene Level" + std::to_string(level) + "Scene";
    const int status =
        runGame(common + " --frames " + std::to_string(kFrames) + " --seed " + std::to_string(seed) +
                    " --bot --bot-script " + kept + " --settings-dir " + (dir / "settings").string(),
                dir / "err.txt");
    EXPECT_EQ(status, 0) << readText(dir / "err.txt") << "replay: " << GW_GAME_BINARY << " " << common
                         << " --check --script " << kept;
    if (status == 0) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Levels, BotShortPass,
                         ::testing::Combine(::testing::Range(1, 8), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
