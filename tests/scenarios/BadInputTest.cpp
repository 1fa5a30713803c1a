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

// GW_SOURCE_DIR is joined as a string, so the build has to define it as a string literal without
// relying on a trailing slash: the slash is added here, and rel starts straight with a folder such
// as tests/scenes.
std::string source(const std::string& rel) {
    return std::string(GW_SOURCE_DIR) + "/" + rel;
}

// What is left of one finished run. The tables expect status 3 for a refused scene, 4 for a
// refused script and 0 when the run goes through.
struct Outcome {
    int status = -1; // exit status; -1 when killed by a signal
    // Standard error only, since run() discards standard output. The text may hold several lines,
    // so tests search it for a part instead of comparing the whole.
    std::string stderrText;
};

// Gives each test an empty folder and the two steps the tests repeat: write() puts an input file
// there, and run() starts the game on it in a process of its own and brings back the result. No
// state of one run can reach the next except through files in m_dir.
class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: test runs of other builds may share the temporary folder.
        m_dir = fs::path(::testing::TempDir()) /
                ("gw_bad_" + std::to_string(::getpid()) + "_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by an earlier process that had the same id would otherwise mix old files
        // into this test. A failure throws here, so the test does not go on with a stale folder.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a cleanup that fails does not turn a
        // passed test into a failed one. The folder goes even after a failure, which is why the
        // checks print the captured stderr.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Blocks until the game has ended, then decodes its status and reads back its stderr. The
    // shell splits the command line, args and the folder paths included, so each path must be a
    // single shell word. Settings go into the test's own folder.
    Outcome run(const std::string& args) {
        // One file serves all runs of a test: the redirection empties it at the start of each run,
        // so a text from the case before cannot satisfy the next check.
        const fs::path err = m_dir / "stderr.txt";
        // With a deadline: a run that blocks (on a FIFO, say) fails the test instead of hanging it.
        const std::string cmd = "timeout -s KILL 60 " + std::string(GW_GAME_BINARY) +
                                " --headless --size 64x64 --dt 0.02 --settings-dir " +
                                (m_dir / "settings").string() + " " + args + " 2>" + err.string() +
                                " >/dev/null";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        // system() returns a wait status, not the exit code: on Linux, exit code 3 arrives as 768,
        // and WEXITSTATUS takes the 3 out again. That value means something only when WIFEXITED
        // holds; the -1 used otherwise equals none of the statuses the tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream ss;
        // With an empty file this inserts nothing and sets the fail bit of ss, which does no harm:
        // str() below still returns the empty text.
        ss << in.rdbuf();
        r.stderrText = ss.str();
        return r;
    }
    // Returns the full path, ready to be placed in the arguments of run(). A name used again
    // replaces the earlier file, as the loops do with Ranged.json and script.json.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = m_dir / name;
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the game is started. With a named stream, part of it could still sit in the buffer.
        std::ofstream(p) << text;
        return p.string();
    }
    // Set in SetUp() before any test body runs; run() and write() both build their paths from it.
    fs::path m_dir;
};

// Each scene here holds a value that could be parsed and then cut down or ignored. The test asks
// for a refusal that says where the value stands.
TEST_F(BadInputTest, ValuesThatDoNotFitAreSceneErrorsNamingFileObjectAndField) {
    struct Case {
        // Name of a file in tests/scenes/bad, without folder and extension; the loop adds both.
        const char* scene;
        // A part of the message, starting at the file name. Some stop early, as at "(a 32-bit
        // float", which leaves the rest of the wording free.
        const char* reason;
    };
    // The numbers are picked so that a silent conversion would show. 4294967297 is 2^32 + 1, so
    // cut to 32 bits it would become layer 1, a valid one. 1e+39 lies above the largest 32-bit
    // float, about 3.4e38, and would become infinity.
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
        // EXPECT and not ASSERT: after a failure the remaining scenes are still tried, and the
        // scene name tells which one failed.
        EXPECT_EQ(r.status, 3) << c.scene << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
        // Exactly one line break means one line that is properly ended. A second message, or a
        // reason without its line end, fails here even when the text above was found.
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    }
}

// A range declared with a field holds wherever a value comes in: a component in a scene, a template copy's
// `set`, a script's `set` (a whole group too). The bounds themselves are inside.
TEST_F(BadInputTest, FieldsOutsideTheirDeclaredRangesAreRefusedNamingFileObjectAndField) {
    struct Case {
        const char* component; // the component of object "Thing", or a whole object after "object:"
        // The message after "Ranged.json: ", which the check puts in front. It begins with the
        // object's name, or with its whole path when it sits inside a template copy.
        const char* reason;
    };
    // Most values lie just outside one bound, and the wording separates open from closed bounds:
    // "more than 0" refuses 0 itself, "0 or more" does not. Numbers inside a vector are counted
    // from 1, so the 0 in [1, 0, 1] is "number 2", while list entries are indexed from 0, as in
    // ExcludedObjsFromRender[0].
    const Case cases[] = {
        {R"("type": "BoxCollider", "size": [1, 0, 1])",
         "Thing: BoxCollider.size: number 2: 0 is out of range (more than 0)"},
        {R"("type": "SphereCollider", "radius": -0.5)",
         "Thing: SphereCollider.radius: -0.5 is out of range (more than 0)"},
        {R"("type": "CapsuleCollider", "direction": 3)",
         "Thing: CapsuleCollider.direction: 3 is out of range (0 to 2)"},
        {R"("type": "CapsuleCollider", "height": -2)",
         "Thing: CapsuleCollider.height: -2 is out of range (0 or more)"},
        {R"("type": "CharacterController", "slopeLimit": 90.5)",
         "Thing: CharacterController.slopeLimit: 90.5 is out of range (0 to 90)"},
        {R"("type": "CharacterController", "stepOffset": -0.1)",
         "Thing: CharacterController.stepOffset: -0.1 is out of range (0 or more)"},
        {R"("type": "CharacterController", "radius": 0)",
         "Thing: CharacterController.radius: 0 is out of range (more than 0)"},
        {R"("type": "RigidBody", "mass": 0)", "Thing: RigidBody.mass: 0 is out of range (more than 0)"},
        {R"("type": "RigidBody", "angularDrag": -1)",
         "Thing: RigidBody.angularDrag: -1 is out of range (0 or more)"},
        {R"("type": "AudioSource", "volume": 1.5)",
         "Thing: AudioSource.volume: 1.5 is out of range (0 to 1)"},
        {R"("type": "AudioSource", "spatialBlend": -0.25)",
         "Thing: AudioSource.spatialBlend: -0.25 is out of range (0 to 1)"},
        {R"("type": "Canvas", "scaleFactor": 0)",
         "Thing: Canvas.scaleFactor: 0 is out of range (more than 0)"},
        {R"("type": "EventSystem", "pixelDragThreshold": -1)",
         "Thing: EventSystem.pixelDragThreshold: -1 is out of range (0 or more)"},
        {R"("type": "Light", "shadowStrength": 1.01)",
         "Thing: Light.shadowStrength: 1.01 is out of range (0 to 1)"},
        {R"("type": "ParticleEffect", "shapeAngle": 181)",
         "Thing: ParticleEffect.shapeAngle: 181 is out of range (0 to 180)"},
        {R"("type": "PortalManager", "ViewSettings": {"Recursion": {"Steps": 21}})",
         "Thing: PortalManager.ViewSettings.Recursion.Steps: 21 is out of range (1 to 20)"},
        {R"("type": "PortalManager", "ViewSettings": {"Recursion": {"Steps": 0}})",
         "Thing: PortalManager.ViewSettings.Recursion.Steps: 0 is out of range (1 to 20)"},
        {R"("type": "PortalManager", "ViewSettings": {"Distorsion": {"SpeedY": -10.5}})",
         "Thing: PortalManager.ViewSettings.Distorsion.SpeedY: -10.5 is out of range (-10 to 10)"},
        {R"("type": "PortalManager", "PortalFunctionality": {"ExcludedObjsFromRender": [{"Layer": 1}]})",
         "Thing: PortalManager.PortalFunctionality.ExcludedObjsFromRender[0].Layer: 1 is out of range (2 to "
         "31)"},
        {R"(object: {"template": "templates/Portals.json",
                     "set": {"Portal2/Portal2Surface/PortalManager.ViewSettings.Recursion.Steps": 25}})",
         "Portals/Portal2/Portal2Surface: PortalManager.ViewSettings.Recursion.Steps: 25 is out of range (1 "
         "to "
         "20)"},
    };
    for (const Case& c : cases) {
        const std::string text = c.component;
        // Finding the prefix at position 0 marks a text that is already a whole object; substr(8)
        // drops the eight characters of "object: ". Any other text is the inside of one component
        // and gets wrapped in an object named Thing, the name the reasons expect.
        const std::string object = text.rfind("object: ", 0) == 0
                                       ? text.substr(8)
                                       : R"({"name": "Thing", "components": [{)" + text + "}]}";
        const Outcome r =
            run("--frames 1 --scene " + write("Ranged.json", R"({"objects": [)" + object + "]}"));
        EXPECT_EQ(r.status, 3) << c.component << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find("Ranged.json: " + std::string(c.reason)), std::string::npos)
            << r.stderrText;
    }

    // The bounds load, and scripts meet the same ranges.
    const std::string scene = write("Bounds.json", R"({"objects": [
        {"name": "Thing", "components": [
            {"type": "CapsuleCollider", "direction": 2, "height": 0, "radius": 0.001},
            {"type": "AudioSource", "volume": 1, "spatialBlend": 0, "playOnAwake": false},
            {"type": "RigidBody", "mass": 0.0001, "drag": 0, "isKinematic": true}]},
        {"template": "templates/Portals.json",
         "set": {"Portal1/Portal1Surface/PortalManager.ViewSettings.Recursion.Steps": 20}}]})");
    struct ScriptCase {
        // The members that follow "do": "set" in the action; the loop supplies the frame, the verb
        // and the closing brackets.
        const char* action;
        int status;
        const char* reason;
    };
    // Accepted and refused values stand side by side: Steps 1 passes and 21 does not. The last
    // case sets the whole Recursion group, and the error must still name the inner field Steps.
    const ScriptCase scripts[] = {
        {R"("object": "Thing", "component": "AudioSource", "field": "volume", "value": 0)", 0, ""},
        {R"("object": "Thing", "component": "AudioSource", "field": "volume", "value": -0.5)", 4,
         "AudioSource.volume: -0.5 is out of range (0 to 1)"},
        {R"("object": "Thing", "component": "CapsuleCollider", "field": "direction", "value": -1)", 4,
         "CapsuleCollider.direction: -1 is out of range (0 to 2)"},
        {R"("object": "Portals/Portal1/Portal1Surface", "component": "PortalManager",
            "field": "ViewSettings.Recursion.Steps", "value": 1)",
         0, ""},
        {R"("object": "Portals/Portal1/Portal1Surface", "component": "PortalManager",
            "field": "ViewSettings.Recursion.Steps", "value": 21)",
         4, "PortalManager.ViewSettings.Recursion.Steps: 21 is out of range (1 to 20)"},
        {R"("object": "Portals/Portal1/Portal1Surface", "component": "PortalManager",
            "field": "ViewSettings.Recursion", "value": {"Steps": -3})",
         4, "PortalManager.ViewSettings.Recursion.Steps: -3 is out of range (1 to 20)"},
    };
    for (const ScriptCase& c : scripts) {
        const std::string script = R"([{"frame": 1, "do": "set", )" + std::string(c.action) + "}]";
        // The same scene serves every case, so it has to load first: were one of its bounds
        // refused, the status would be 3 and not the 0 or 4 expected. Two frames are enough for
        // the action at frame 1 to take place.
        const Outcome r = run("--frames 2 --scene " + scene + " --script " + write("script.json", script));
        EXPECT_EQ(r.status, c.status) << c.action << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
    }
}

// The text is well formed, so depth is the only ground for refusing it. A parser that recurses
// without a limit could use up its stack here and crash instead of giving status 3.
TEST_F(BadInputTest, DeepNestingIsRefusedQuicklyInsteadOfOverflowingTheStack) {
    std::string text = R"({"objects": [)";
    // Every round opens an object and an array, two levels. With the outer pair and the leaf that
    // makes 2 + 28000 + 1 = 28003 levels, far past the 512 allowed.
    for (int i = 0; i < 14000; ++i)
        text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    // Must run as often as the opening loop; otherwise the input would also be a syntax error and
    // the test could pass for the wrong reason.
    for (int i = 0; i < 14000; ++i)
        text += "]}";
    text += "]}";
    const Outcome r = run("--frames 1 --scene " + write("Deep.json", text));
    EXPECT_EQ(r.status, 3) << r.stderrText;
    EXPECT_NE(r.stderrText.find("Deep.json: nested deeper than 512 levels"), std::string::npos)
        << r.stderrText;
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here. The game
// therefore has to find out what kind of file it has before it reads; if it waited, the deadline
// in run() would end it and the status would not match.
TEST_F(BadInputTest, FilesThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    const std::string fifo = (m_dir / "pipe.json").string();
    // Fatal on failure, because without the pipe the runs would only meet a missing file. mkfifo
    // refuses a name that exists, which the emptied folder rules out.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        // Owned strings, unlike the other tables: these texts are put together at run time from
        // the folder's path, and a plain pointer into such a temporary would dangle.
        std::string args;
        int status;
        std::string reason;
    };
    // The second case pairs the pipe with a good scene, so that the run gets as far as the script
    // and ends with 4 instead of 3.
    const Case cases[] = {
        {"--frames 1 --scene " + fifo, 3, "scene file '" + fifo + "' cannot be read: not a regular file"},
        {"--frames 1 --scene " + source("tests/scenes/Smoke.json") + " --script " + fifo, 4,
         "cannot read script '" + fifo + "': not a regular file"},
        {"--frames 1 --scene " + m_dir.string() + "/dir.json", 3, "cannot be read: not a regular file"},
    };
    // The table above holds only the path, so creating the folder here is early enough, but it
    // must come before the loop. Its name ends in .json, so only its kind sets it apart from a
    // scene file.
    fs::create_directory(m_dir / "dir.json");
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
    }
}

// Covers three outcomes: a bad value stops the run with 4, a huge but allowed request is carried
// out, and an action that cannot be done is reported while the status stays 0.
TEST_F(BadInputTest, ScriptsCannotPushParticleCountsOrNumbersPastTheirLimits) {
    struct Case {
        const char* script;
        int status;
        const char* reason;
    };
    // The ids 4294967296 and 1099511627776 are 2^32 and 2^40; cut to 32 bits both would become 0,
    // a usable pointer id. 2e9 is reported as 2000000000.0 because JSON numbers with an exponent
    // are read as floating point. The two screenshot paths fail at different points: the missing
    // folder on opening, /dev/full only on writing.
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
        // The 5 frames belong to the table: its texts name frame 5 as the last one and use frame 6
        // as the first that is never reached. Change them together.
        const Outcome r = run("--frames 5 --scene " + source("tests/scenes/bad/Sparks.json") + " --script " +
                              write("script.json", c.script));
        EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.stderrText;
        // Reads the first character, which is the terminator when a case gives no text; such a
        // case is judged by its status alone.
        if (*c.reason) {
            EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << r.stderrText;
        }
    }
}

} // namespace
