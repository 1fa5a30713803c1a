// The game binary driven as acceptance scenarios drive it: flags, script, dump and exit status.
#include "ScratchDir.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Outcome of one launch of the game. The status stays -1 unless the process exits by itself, so a
// run ended by a signal can't pass for any real exit code.
struct RunResult {
    int status = -1;
    std::string stderrText;
};

std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

RunResult runGame(const std::string& args) {
    fs::path err = testing_support::scratchPath("runner_stderr");
    std::string cmd = std::string(GW_GAME_BINARY) + " " + args + " 2>" + err.string() + " >/dev/null";
    int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    r.stderrText = ss.str();
    return r;
}

std::vector<nlohmann::json> readDump(const fs::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The pointer leads into the given line and is good only as long as that line lives. Null means no
// object has this exact path, so a lookup that may miss needs an ASSERT before it is dereferenced.
const nlohmann::json* object(const nlohmann::json& line, const std::string& path) {
    for (const auto& o : line["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = testing_support::scratchPath("runner");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    /// The smoke script, with its screenshot written into this test's folder.
    std::string smoke(const std::string& dump) {
        std::ifstream in(source("tests/scenarios/smoke.script.json"));
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        text.replace(text.find("SHOT_PATH"), 9, (m_dir / "shot.png").string());
        std::ofstream(m_dir / "smoke.json") << text;
        return "--headless --size 320x180 --scene " + source("tests/scenes/Smoke.json") +
               " --frames 30 --dt 0.02 --seed 7 --script " + (m_dir / "smoke.json").string() + " --dump " +
               (m_dir / dump).string() + " --settings-dir " + (m_dir / "settings").string();
    }
    fs::path m_dir;
};

TEST_F(RunnerTest, AScriptedRunDumpsTheSceneAndRepeatsExactly) {
    ASSERT_EQ(runGame(smoke("a.jsonl")).status, 0);
    // The first run leaves settings behind. Without this the second would start from a different
    // state and the comparison of the dumps would not be a fair one.
    fs::remove_all(m_dir / "settings");
    ASSERT_EQ(runGame(smoke("b.jsonl")).status, 0);
    auto a = readDump(m_dir / "a.jsonl");
    auto b = readDump(m_dir / "b.jsonl");
    ASSERT_EQ(a.size(), 3u); // two dump actions and the one at the end
    EXPECT_EQ(a, b);

    const nlohmann::json& first = a[0];
    EXPECT_EQ(first["frame"], 0);
    EXPECT_EQ(first["scene"], "Smoke");
    const nlohmann::json* box = object(first, "Box");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["tag"], "Box");
    EXPECT_EQ((*box)["layer"], 13);
    // JSON numbers compare by value, so whole numbers here also match coordinates dumped as 0.0,
    // 1.0 and 2.0.
    EXPECT_EQ((*box)["position"], nlohmann::json::parse("[0, 1, 2]"));
    // Rotations are quaternions in x, y, z, w order. A turn of 45 degrees about y has y = sin(22.5
    // degrees), about 0.3827.
    EXPECT_NEAR((*box)["rotation"][1].get<double>(), std::sin(22.5 * M_PI / 180), 1e-6);
    EXPECT_GT((*box)["id"].get<int>(), 0);
    ASSERT_TRUE(object(first, "Box/Handle"));
    EXPECT_EQ((*object(first, "Box/Handle"))["position"], nlohmann::json::parse("[0, 1.5, 2]"));
    // Inactive objects are dumped too, told apart by this flag.
    EXPECT_EQ((*object(first, "Hidden"))["active"], false);
    EXPECT_EQ(first["static"]["VantrelGames"]["scenetoload"], "MainMenuScene");
    EXPECT_EQ(first["static"]["VantrelGames"]["ps"]["lookspeed"], 0.43);

    const nlohmann::json& second = a[1];
    EXPECT_EQ(second["frame"], 6);
    EXPECT_EQ((*object(second, "Box"))["position"], nlohmann::json::parse("[1, 2, 3]"));
    EXPECT_EQ(second["static"]["VantrelGames"]["currentlevel"], 4);
    EXPECT_EQ(second["log"], nlohmann::json::parse(R"(["Saving"])"));

    // The run stopped at the quit before frame 10, with the screenshot of frame 8 written.
    EXPECT_EQ(a[2]["frame"], 9);
    EXPECT_TRUE(fs::exists(m_dir / "shot.png"));
    // The message seen in the second dump must not be carried into this one.
    EXPECT_EQ(a[2]["log"], nlohmann::json::array());
    EXPECT_TRUE(a[2].contains("render"));
    // The folder was removed between the runs, so this file comes from the second.
    EXPECT_TRUE(fs::exists(m_dir / "settings" / "settings.json"));
}

// Measuring mode waits for each frame to be drawn and reports its times in the dump and in one line on
// stdout, and the overdraw of the last frame, which it counts instead of timing; an ordinary run carries
// no times, so that its dumps stay the same from run to run.
TEST_F(RunnerTest, MeasuringModeReportsFrameAndCpuTimes) {
    const fs::path out = m_dir / "stdout.txt";
    const std::string cmd =
        std::string(GW_GAME_BINARY) + " --measure " + smoke("m.jsonl") + " >" + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto lines = readDump(m_dir / "m.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["measure"]["frames"], 0); // dumped before the first frame
    const nlohmann::json& m = lines.back()["measure"];
    EXPECT_EQ(m["frames"], lines.back()["frame"].get<int>() - 1);
    // The smoke scene has no camera and no interface: nothing is drawn (the counting itself is tested with
    // the renderer).
    ASSERT_TRUE(m.contains("fragmentsPerPixel"));
    EXPECT_EQ(m["fragmentsPerPixel"].get<double>(), 0.0);
    EXPECT_GT(m["frameMs"]["mean"].get<double>(), 0.0);
    EXPECT_LE(m["frameMs"]["median"].get<double>(), m["frameMs"]["max"].get<double>());
    EXPECT_LE(m["frameMs"]["p95"].get<double>(), m["frameMs"]["max"].get<double>());
    EXPECT_GT(m["cpuMs"]["mean"].get<double>(), 0.0);
    EXPECT_GE(m["processCpuMs"]["mean"].get<double>(), m["cpuMs"]["mean"].get<double>() * 0.99);
    EXPECT_GT(m["last"]["frameMs"].get<double>(), 0.0);
    std::ifstream in(out);
    std::string summary;
    std::getline(in, summary);
    EXPECT_EQ(summary.rfind("gatewalker: measured 8 frames: frame ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" fragments per pixel"), std::string::npos) << summary;

    ASSERT_EQ(runGame(smoke("plain.jsonl")).status, 0);
    for (const auto& line : readDump(m_dir / "plain.jsonl"))
        EXPECT_FALSE(line.contains("measure"));
}

TEST_F(RunnerTest, BadInputExitsNonZeroWithAOneLineReason) {
    struct Case {
        std::string args;
        int status;
        std::string reason;
    };
    std::string script = (m_dir / "bad.json").string();
    std::ofstream(script)
        << R"([{"frame": 2, "do": "call", "object": "Nope", "component": "Transform", "method": "X"}])";
    std::string badKind = (m_dir / "kind.json").string();
    std::ofstream(badKind) << R"([{"frame": 1, "do": "jump"}])";
    std::string noField = (m_dir / "field.json").string();
    std::ofstream(noField)
        << R"([{"frame": 1, "do": "set", "object": "Box", "component": "Transform", "field": "speed", "value": 1}])";
    std::string scene = " --headless --frames 5 --dt 0.02 --scene " + source("tests/scenes/Smoke.json");
    const Case cases[] = {
        {"--headless --bogus", 2, "unknown flag '--bogus'"},
        {"--headless --dt fast", 2, "--dt expects a positive number"},
        {"--headless --size 100", 2, "--size expects"},
        {"--headless --msaa 64", 2, "--msaa expects samples per pixel"},
        {"--headless --frames 1 --scene NoSuchScene", 3, "scene 'NoSuchScene' not found"},
        {scene + " --script " + script, 4, "frame 2: call: no object 'Nope'"},
        {scene + " --script " + badKind, 4, "\"do\" must be one of"},
        {scene + " --script " + noField, 4, "Transform has no field 'speed'"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(c.args + " --settings-dir " + (m_dir / "s").string());
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << c.args << "\n" << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1 + (c.status == 2 ? 3 : 0))
            << r.stderrText;
    }
}

TEST_F(RunnerTest, TheJoystickWalksThePlayerAndTheLookAreaTurnsTheView) {
    std::string args = "--headless --size 1280x720 --scene " + source("tests/scenes/WalkRoom.json") +
                       " --frames 200 --dt 0.02 --script " + source("tests/scenarios/walk.script.json") +
                       " --dump " + (m_dir / "walk.jsonl").string() + " --settings-dir " +
                       (m_dir / "s").string();
    ASSERT_EQ(runGame(args).status, 0);
    auto lines = readDump(m_dir / "walk.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    auto pos = [](const nlohmann::json& line, const char* path) { return (*object(line, path))["position"]; };
    auto yawOf = [](const nlohmann::json& line) {
        const auto& q = (*object(line, "Player/Main Camera"))["rotation"];
        return 2.0 * std::atan2(q[1].get<double>(), q[3].get<double>()) * 180.0 / M_PI;
    };
    // The stick is held full forward for 54 physics steps: 7 steps of easing at 34 m/s^2 up to 5 m/s,
    // then the coast at 21 m/s^2 back to rest: 5.0808 + 0.5456 m along +z.
    auto first = pos(lines[0], "Player");
    EXPECT_NEAR(first[0].get<double>(), 0.0, 1e-3);
    EXPECT_NEAR(first[2].get<double>(), -6.0 + 5.6264, 0.02);
    EXPECT_NEAR(yawOf(lines[0]), 0.0, 1e-3);
    bool stepped = false;
    for (const auto& c : lines[0]["audio"]["startedClips"])
        stepped |= c == "footstep1";
    EXPECT_TRUE(stepped);
    // Three drags of 20, 40 and 40 px to the right at 0.43 degrees per px turn the view 43 degrees.
    EXPECT_NEAR(yawOf(lines[1]), 43.0, 0.01);
    EXPECT_EQ(pos(lines[1], "Player"), pos(lines[0], "Player"));
    // The second walk (37 steps and the coast, 3.9264 m) goes along the new facing.
    auto last = pos(lines[2], "Player");
    double dx = last[0].get<double>() - first[0].get<double>(),
           dz = last[2].get<double>() - first[2].get<double>();
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3.9264, 0.02);
    EXPECT_NEAR(std::atan2(dx, dz) * 180.0 / M_PI, 43.0, 0.1);
    EXPECT_EQ((*object(lines[2], "GameCanvas"))["components"]["VirtualJoystick"]["indexJS"], -10);
}

} // namespace
