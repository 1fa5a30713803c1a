// Bad input given to the game binary: refused with the exit status and a one-line reason that names the
// file, the object and the field; never a crash, never silently changed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

struct Outcome {
    int status = -1; // exit status; -1 when killed by a signal
    std::string stderrText;
};

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: test runs of other builds may share the temporary folder.
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_bad_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    Outcome run(const std::string& args) {
        const fs::path err = m_dir / "stderr.txt";
        // With a deadline: a run that blocks (on a FIFO, say) fails the test instead of hanging it.
        const std::string cmd = "timeout -s KILL 60 " + std::string(GW_GAME_BINARY) +
                                " --headless --size 64x64 --dt 0.02 --settings-dir " +
                                (m_dir / "settings").string() + " " + args + " 2>" + err.string() +
                                " >/dev/null";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream ss;
        ss << in.rdbuf();
        r.stderrText = ss.str();
        return r;
    }
    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = m_dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    fs::path m_dir;
};

TEST_F(BadInputTest, ValuesThatDoNotFitAreSceneErrorsNamingFileObjectAndField) {
    struct Case {
        const char* scene;
        const char* reason;
    };
    const Case cases[] = {
        {"LayerPast32Bits", "LayerPast32Bits.json: Box: layer: 4294967297 is out of range (0 to 31)"},
        {"CullingMaskPast32Bits",
         "CullingMaskPast32Bits.json: Eye: Camera.cullingMask: expected layer numbers 0 to 31"},
        {"LightTypeOutsideEnum",
         "LightTypeOutsideEnum.json: Sun: Light.lightType: expected one of: Spot, Directional, Point"},
        {"FloatPastFloatRange",
         "FloatPastFloatRange.json: Sun: Light.intensity: 1e+39 is out of range (a 32-bit float"},
        {"AmbientNotAColour",
         "AmbientNotAColour.json: settings.ambient: expected an array of 3 or 4 numbers"},
        {"ButtonCallsNothing",
         "ButtonCallsNothing.json: Canvas/Play: Button.onClick[0]: Canvas has no operation 'Nope'"},
        {"ParticlesTooMany", "ParticlesTooMany.json: Sparks: ParticleEffect.maxParticles: 2000000000 is out "
                             "of range (0 to 100000)"},
        {"EmissionRateTooHigh", "EmissionRateTooHigh.json: Sparks: ParticleEffect.emissionRate: 1e+30 is out "
                                "of range (0 to 100000)"},
    };
    for (const Case& c : cases) {
        const Outcome r =
            run("--frames 2 --scene " + source("tests/scenes/bad/" + std::string(c.scene) + ".json"));
        EXPECT_EQ(r.status, 3) << c.scene << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    }
}

TEST_F(BadInputTest, DeepNestingIsRefusedQuicklyInsteadOfOverflowingTheStack) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 14000; ++i)
        text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < 14000; ++i)
        text += "]}";
    text += "]}";
    const Outcome r = run("--frames 1 --scene " + write("Deep.json", text));
    EXPECT_EQ(r.status, 3) << r.stderrText;
    EXPECT_NE(r.stderrText.find("Deep.json: nested deeper than 512 levels"), std::string::npos)
        << r.stderrText;
}

TEST_F(BadInputTest, FilesThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    const std::string fifo = (m_dir / "pipe.json").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"--frames 1 --scene " + fifo, 3, "scene file '" + fifo + "' cannot be read: not a regular file"},
        {"--frames 1 --scene " + source("tests/scenes/Smoke.json") + " --script " + fifo, 4,
         "cannot read script '" + fifo + "': not a regular file"},
        {"--frames 1 --scene " + m_dir.string() + "/dir.json", 3, "cannot be read: not a regular file"},
    };
    fs::create_directory(m_dir / "dir.json");
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
    }
}

TEST_F(BadInputTest, ScriptsCannotPushParticleCountsOrNumbersPastTheirLimits) {
    struct Case {
        const char* script;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {R"([{"frame": 1, "do": "set", "object": "Sparks", "component": "ParticleEffect", "field": "maxParticles", "value": 2e9}])",
         4, "ParticleEffect.maxParticles: 2000000000.0 is out of range (0 to 100000)"},
        {R"([{"frame": 1, "do": "set", "object": "Sparks", "component": "ParticleEffect", "field": "emissionRate", "value": 1e30}])",
         4, "ParticleEffect.emissionRate: 1e+30 is out of range (0 to 100000)"},
        // A pointer's fields are checked one by one, each error at its field.
        {R"([{"frame": 1, "do": "pointer", "id": 0, "phase": "down", "x": 1e39, "y": 0}])", 4,
         "frame 1: pointer: x: 1e+39 is out of range (a 32-bit float"},
        {R"([{"frame": 1, "do": "pointer", "id": 0, "phase": "down", "x": 1, "y": -1e39}])", 4,
         "frame 1: pointer: y: -1e+39 is out of range (a 32-bit float"},
        {R"([{"frame": 1, "do": "pointer", "id": 1099511627776, "phase": "down", "x": 1, "y": 0}])", 4,
         "frame 1: pointer: id: 1099511627776 is out of range (-2147483648 to 2147483647)"},
        {R"([{"frame": 1, "do": "pointer", "id": 4294967296, "phase": "down", "x": 1, "y": 0}])", 4,
         "frame 1: pointer: id: 4294967296 is out of range"},
        {R"([{"frame": 1, "do": "pointer", "id": 0.5, "phase": "down", "x": 1, "y": 0}])", 4,
         "frame 1: pointer: id: expected an integer"},
        {R"([{"frame": 1, "do": "pointer", "phase": "down", "x": 1, "y": 0}])", 4,
         "frame 1: pointer: needs \"id\""},
        {R"([{"frame": 1, "do": "pointer", "id": 0, "x": 1, "y": 0}])", 4,
         "frame 1: pointer: needs \"phase\""},
        {R"([{"frame": 1, "do": "pointer", "id": 0, "phase": "down", "x": 1}])", 4,
         "frame 1: pointer: needs \"x\" and \"y\", or \"object\""},
        {R"([{"frame": 1, "do": "pointer", "id": -1, "phase": "down", "object": "Nope"}])", 4,
         "no object 'Nope' on screen"},
        {R"([{"frame": 1, "do": "pointer", "id": -1, "phase": "down", "object": "Sparks"}])", 4,
         "'Sparks' is no interface element under a canvas"},
        // In range: the effect holds no more than its own maximum, whatever is asked of it.
        {R"([{"frame": 1, "do": "call", "object": "Sparks", "component": "ParticleEffect", "method": "Emit", "args": [2000000000]},
             {"frame": 2, "do": "set", "object": "Sparks", "component": "ParticleEffect", "field": "emissionRate", "value": 100000}])",
         0, ""},
        // What the run cannot do is said, though the run goes on.
        {R"([{"frame": 9223372036854775807, "do": "dump"}, {"frame": 6, "do": "quit"}, {"frame": 5, "do": "dump"}])",
         0, "action 0 (dump) is at frame 9223372036854775807, past the run's last frame 5; it never runs"},
        {R"([{"frame": 6, "do": "quit"}])", 0, "action 0 (quit) is at frame 6, past the run's last frame 5"},
        {R"([{"frame": 2, "do": "screenshot", "path": "/dev/full"}])", 0, "screenshot '/dev/full' failed"},
        {R"([{"frame": 2, "do": "screenshot", "path": "/nonexistent-folder/shot.png"}])", 0,
         "screenshot '/nonexistent-folder/shot.png' failed"},
    };
    for (const Case& c : cases) {
        const Outcome r = run("--frames 5 --scene " + source("tests/scenes/bad/Sparks.json") + " --script " +
                              write("script.json", c.script));
        EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.stderrText;
        if (*c.reason) {
            EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
        }
    }
}

} // namespace
