// Mouse, keys and a pad driving a level through the game binary: scripted mouse events take SDL's own
// event queue and the pad is SDL's virtual game controller, so each input travels the platform's path.
#include "ScenarioRun.h"

#include <unistd.h>

#include <cmath>

namespace {

using nlohmann::json;
using scenario::component;
using scenario::object;
using scenario::fs::path;

constexpr float kDefaultMouseSensitivity = 0.12f; // degrees per count, the record's default

class DesktopControlsTest : public ::testing::Test {
protected:
    struct Run {
        int status = -1;
        std::string stderrText;
        std::vector<json> lines;
        json saved; ///< the record in the settings store after the run, or null
    };

    path dir(const std::string& tag) const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path d = path(::testing::TempDir()) /
                 ("gw_desktop_" + std::to_string(::getpid()) + "_" + info->name() + "_" + tag);
        scenario::fs::remove_all(d);
        scenario::fs::create_directories(d);
        return d;
    }

    Run play(const json& script, int frames, float dt = 0.02f, const std::string& tag = "run",
             const std::string& scene = "Level1Scene") const {
        const path d = dir(tag);
        std::ofstream(d / "script.json") << script.dump();
        char step[32];
        std::snprintf(step, sizeof step, "%.9g", dt);
        const std::string args = "--headless --size 480x270 --seed 3 --dt " + std::string(step) +
                                 " --scene " + scene + " --frames " + std::to_string(frames) + " --script " +
                                 (d / "script.json").string() + " --dump " + (d / "dump.jsonl").string() +
                                 " --settings-dir " + (d / "s").string();
        Run r;
        r.status = scenario::runGame(args, d / "stderr.txt");
        r.stderrText = scenario::readText(d / "stderr.txt");
        r.lines = scenario::readDump(d / "dump.jsonl");
        const path store = d / "s" / "settings.json";
        if (scenario::fs::exists(store)) {
            const json settings = json::parse(scenario::readText(store));
            if (settings.contains("playersavings"))
                r.saved = json::parse(settings["playersavings"].get<std::string>());
        }
        return r;
    }

    static json at(int frame, json action) {
        action["frame"] = frame;
        return action;
    }
    static json dump(int frame) { return {{"frame", frame}, {"do", "dump"}}; }
    static json click(int frame, const char* button, const char* state) {
        return {{"frame", frame}, {"do", "mouse"}, {"button", button}, {"state", state}};
    }
    static json key(int frame, const char* name, const char* state) {
        return {{"frame", frame}, {"do", "key"}, {"key", name}, {"state", state}};
    }
    static json pad(int frame, const char* axis, double value) {
        return {{"frame", frame}, {"do", "pad"}, {"axis", axis}, {"value", value}};
    }
    static json padButton(int frame, const char* button, const char* state) {
        return {{"frame", frame}, {"do", "pad"}, {"button", button}, {"state", state}};
    }

    /// The camera's world yaw and signed pitch (positive up), degrees, from a dump line.
    static std::pair<double, double> look(const json& line) {
        const json* cam = object(line, "Player/Main Camera");
        if (!cam) {
            ADD_FAILURE() << "no camera in the dump of frame " << line["frame"];
            return {0, 0};
        }
        const json& q = (*cam)["rotation"];
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // Forward (+z) rotated by q.
        const double fx = 2 * (x * z + w * y), fy = 2 * (y * z - w * x), fz = 1 - 2 * (x * x + y * y);
        const double deg = 180.0 / M_PI;
        return {std::atan2(fx, fz) * deg, std::asin(std::clamp(fy, -1.0, 1.0)) * deg};
    }

    static int bullets(const json& line, const std::string& name) {
        int n = 0;
        for (const auto& o : line["objects"])
            n += o["name"] == name + "(Clone)";
        return n;
    }
};

// The same mouse motion, split into the frames of 30, 60 and 144 frames per second, turns the view by the
// same angle: the motion's counts times the sensitivity, not a rate scaled by the frame time.
TEST_F(DesktopControlsTest, TheSameMouseMotionTurnsTheSameAngleAtAnyFrameRate) {
    constexpr int kYawCounts = 500, kPitchCounts = 150; // 60 and 18 degrees at the default sensitivity
    std::vector<std::pair<double, double>> turned;
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        const int settle = fps / 5; // the player lands first
        json script =
            json::array({click(settle, "left", "down"), click(settle + 1, "left", "up"), dump(settle + 2)});
        // One second of motion, each frame's counts whole as a mouse reports them.
        int sentX = 0, sentY = 0;
        for (int i = 1; i <= fps; ++i) {
            const int x = static_cast<int>(std::lround(static_cast<double>(kYawCounts) * i / fps)) - sentX;
            const int y = static_cast<int>(std::lround(static_cast<double>(kPitchCounts) * i / fps)) - sentY;
            sentX += x, sentY += y;
            script.push_back({{"frame", settle + 2 + i}, {"do", "mouse"}, {"dx", x}, {"dy", y}});
        }
        script.push_back(dump(settle + fps + 4));
        const Run r = play(script, settle + fps + 5, 1.0f / static_cast<float>(fps), std::to_string(fps));
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.lines.size(), 3u);
        const auto [yaw0, pitch0] = look(r.lines[0]);
        const auto [yaw1, pitch1] = look(r.lines[1]);
        turned.emplace_back(yaw1 - yaw0, pitch1 - pitch0);
        EXPECT_NEAR(yaw1 - yaw0, kYawCounts * kDefaultMouseSensitivity, 0.6);
        EXPECT_NEAR(pitch1 - pitch0, kPitchCounts * kDefaultMouseSensitivity, 0.18);
    }
    for (size_t i = 1; i < turned.size(); ++i) {
        EXPECT_NEAR(turned[i].first, turned[0].first, std::abs(turned[0].first) * 0.01) << i;
        EXPECT_NEAR(turned[i].second, turned[0].second, std::abs(turned[0].second) * 0.01) << i;
    }
}

// Before a click takes the pointer the mouse turns nothing and its buttons are the interface's; once
// taken, motion turns and the buttons shoot the two portals. Escape first frees the pointer (motion turns
// nothing again, the level stays), the second Escape leaves for the menu through the loading screen.
TEST_F(DesktopControlsTest, AClickTakesThePointerButtonsShootAndEscapeFreesItBeforeLeaving) {
    json script = json::array({
        dump(10),
        {{"frame", 11}, {"do", "mouse"}, {"dx", 200}, {"dy", 0}}, // free pointer: no turn
        dump(13),
        click(14, "left", "down"),
        click(15, "left", "up"), // takes the pointer, shoots nothing
        dump(17),
        {{"frame", 18}, {"do", "mouse"}, {"dx", 200}, {"dy", 0}},
        dump(20),
        click(21, "left", "down"),
        click(22, "left", "up"),
        click(23, "right", "down"),
        click(24, "right", "up"),
        dump(25),
        key(30, "escape", "down"),
        key(31, "escape", "up"),
        {{"frame", 33}, {"do", "mouse"}, {"dx", 200}, {"dy", 0}},
        dump(35),
        key(40, "escape", "down"),
        key(41, "escape", "up"),
        dump(43),
    });
    const Run r = play(script, 44);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 8u);
    const auto yaw = [&](int i) { return look(r.lines[i]).first; };
    EXPECT_EQ(yaw(1), yaw(0));
    EXPECT_EQ(bullets(r.lines[2], "BulletPortal1"), 0);
    EXPECT_NEAR(yaw(3) - yaw(2), 200 * kDefaultMouseSensitivity, 0.05);
    EXPECT_EQ(bullets(r.lines[4], "BulletPortal1"), 1);
    EXPECT_EQ(bullets(r.lines[4], "BulletPortal2"), 1);
    EXPECT_EQ(r.lines[5]["scene"], "Level1Scene");
    EXPECT_EQ(yaw(5), yaw(4));
    EXPECT_EQ(r.lines[6]["scene"], "LoadingScene");
}

// R restarts the level (a fresh timer); the on-screen controls fade while keys or the mouse play and come
// back at the first touch, which still presses what it lands on.
TEST_F(DesktopControlsTest, RRestartsAndTheTouchControlsFadeUntilTheFirstTouch) {
    const auto shown = [](const json& line) {
        return component(line, "GameCanvas", "GameCanvas")["touchcontrolsshown"].get<bool>();
    };
    json script = json::array({
        dump(20),
        key(21, "w", "down"),
        key(22, "w", "up"),
        dump(24),
        {{"frame", 30},
         {"do", "pointer"},
         {"id", 0},
         {"phase", "down"},
         {"object", "GameCanvas/Running/JumpButton"}},
        {{"frame", 31},
         {"do", "pointer"},
         {"id", 0},
         {"phase", "up"},
         {"object", "GameCanvas/Running/JumpButton"}},
        dump(33),
        key(60, "r", "down"),
        key(61, "r", "up"),
        dump(63),
    });
    const Run r = play(script, 64);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_TRUE(shown(r.lines[0]));
    EXPECT_FALSE(shown(r.lines[1]));
    EXPECT_TRUE(shown(r.lines[2]));
    // The touch that brought them back jumped.
    const json* before = object(r.lines[1], "Player");
    const json* after = object(r.lines[2], "Player");
    ASSERT_TRUE(before && after);
    EXPECT_GT((*after)["position"][1].get<double>(), (*before)["position"][1].get<double>() + 0.05);
    EXPECT_GT(component(r.lines[2], "GameCanvas", "GameCanvas")["time"].get<double>(), 0.6);
    EXPECT_EQ(r.lines[3]["scene"], "Level1Scene");
    EXPECT_LT(component(r.lines[3], "GameCanvas", "GameCanvas")["time"].get<double>(), 0.1);
}

// The settings panel's mouse slider spans 0.02 to 0.6 degrees per count, evenly in ratio; it turns at once
// and reaches storage with the record's next save, as the touch look speed does.
TEST_F(DesktopControlsTest, TheMouseSensitivitySliderSetsTheTurnAndIsSaved) {
    const std::string slider = "GameCanvas/Running/SettingsPanel/MouseSensitivitySlider";
    json script = json::array({
        {{"frame", 5},
         {"do", "call"},
         {"object", "GameCanvas"},
         {"component", "GameCanvas"},
         {"method", "OpenSettings"}},
        {{"frame", 6},
         {"do", "call"},
         {"object", slider},
         {"component", "Slider"},
         {"method", "SetValue"},
         {"args", {1.0}}},
        {{"frame", 7},
         {"do", "call"},
         {"object", "GameCanvas"},
         {"component", "GameCanvas"},
         {"method", "OpenSettings"}},
        click(10, "left", "down"),
        click(11, "left", "up"),
        dump(12),
        {{"frame", 13}, {"do", "mouse"}, {"dx", 100}, {"dy", 0}},
        dump(15),
        {{"frame", 16},
         {"do", "call"},
         {"object", "GameCanvas"},
         {"component", "GameCanvas"},
         {"method", "AudioToggled"}},
        {{"frame", 17},
         {"do", "call"},
         {"object", slider},
         {"component", "Slider"},
         {"method", "SetValue"},
         {"args", {0.0}}},
    });
    const Run r = play(script, 20);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_NEAR(look(r.lines[1]).first - look(r.lines[0]).first, 60.0, 0.05);
    ASSERT_TRUE(r.saved.is_object());
    EXPECT_NEAR(r.saved["mousesensitivity"].get<double>(), 0.6,
                1e-6); // saved by the toggle, not the last move
    EXPECT_NEAR(r.lines[2]["static"]["VantrelGames"]["ps"]["mousesensitivity"].get<double>(), 0.02, 1e-6);
}

// The right stick turns nothing inside its dead zone, however long it rests there; past it the turn grows
// with the tilt along the curve and takes the same angle per second at 30 and 60 frames per second.
TEST_F(DesktopControlsTest, TheRightStickHasNoDriftInsideTheDeadZoneAndTurnsAtARateOutsideIt) {
    std::vector<double> turned;
    for (int fps : {30, 60}) {
        SCOPED_TRACE(fps);
        const int s = fps / 5;
        json script = json::array({
            {{"frame", s}, {"do", "pad"}, {"connect", true}},
            dump(s + 1),
            pad(s + 1, "rightx", 0.15),
            pad(s + 1, "righty", -0.12), // 0.19 of full tilt
            dump(s + 1 + 2 * fps),       // two seconds resting off centre
            pad(s + 1 + 2 * fps, "righty", 0),
            pad(s + 1 + 2 * fps, "rightx", 0.6), // half way past the dead zone: a quarter of full speed
            pad(s + 1 + 3 * fps, "rightx", 0),
            dump(s + 2 + 3 * fps),
        });
        const Run r = play(script, s + 3 + 3 * fps, 1.0f / static_cast<float>(fps), std::to_string(fps));
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.lines.size(), 4u);
        EXPECT_EQ((*object(r.lines[1], "Player/Main Camera"))["rotation"],
                  (*object(r.lines[0], "Player/Main Camera"))["rotation"]);
        const double yaw = look(r.lines[2]).first - look(r.lines[1]).first;
        EXPECT_NEAR(yaw, 180.0 * 0.25, 180.0 * 0.25 * 0.01);
        turned.push_back(yaw);
    }
    EXPECT_NEAR(turned[1], turned[0], std::abs(turned[0]) * 0.01);
}

// The pad alone: the left stick walks, A jumps, the triggers and bumpers shoot, X grabs; pulling the pad
// out lets go of the stick at once; Start leaves for the menu.
TEST_F(DesktopControlsTest, APadWalksJumpsShootsAndLetsGoWhenPulledOut) {
    json script = json::array({
        dump(10),
        pad(10, "lefty", 1.0),
        dump(30),
        {{"frame", 30}, {"do", "pad"}, {"connect", false}},
        dump(60),
        padButton(61, "a", "down"),
        padButton(62, "a", "up"),
        dump(66),
        pad(70, "lefttrigger", 1.0),
        pad(72, "lefttrigger", 0.0),
        padButton(73, "rightshoulder", "down"),
        padButton(74, "rightshoulder", "up"),
        dump(76),
        padButton(80, "start", "down"),
        padButton(81, "start", "up"),
        dump(83),
    });
    const Run r = play(script, 84);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 7u);
    const auto z = [&](int i) { return (*object(r.lines[i], "Player"))["position"][2].get<double>(); };
    EXPECT_GT(z(1) - z(0), 1.0); // walked forward (+z) for 20 frames
    // Pulled out while pushed: the player coasts to rest instead of walking on.
    const double coast = z(2) - z(1);
    EXPECT_GT(coast, 0.0);
    EXPECT_LT(coast, 2.0);
    EXPECT_GT((*object(r.lines[3], "Player"))["position"][1].get<double>(),
              (*object(r.lines[2], "Player"))["position"][1].get<double>() + 0.05);
    EXPECT_EQ(bullets(r.lines[4], "BulletPortal1"), 1);
    EXPECT_EQ(bullets(r.lines[4], "BulletPortal2"), 1);
    EXPECT_EQ(r.lines[5]["scene"], "LoadingScene");
}

// The level-end screen by pad: its continue button has the focus, shown by the focus frame, and A presses
// it; B leaves the same way. A pointer taken in the level is free on that screen.
TEST_F(DesktopControlsTest, TheLevelEndTakesThePadsAAndB) {
    for (const char* button : {"a", "b"}) {
        SCOPED_TRACE(button);
        json script = json::array({
            {{"frame", 3}, {"do", "pad"}, {"connect", true}},
            click(5, "left", "down"),
            click(6, "left", "up"),
            padButton(8, "y", "down"),
            padButton(9, "y", "up"), // a pad use: the focus frame shows
            {{"frame", 10},
             {"do", "call"},
             {"object", "GameCanvas"},
             {"component", "GameCanvas"},
             {"method", "ToLevelEnd"}},
            dump(12),
            padButton(13, button, "down"),
            padButton(14, button, "up"),
            dump(16),
        });
        const Run r = play(script, 17, 0.02f, button);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.lines.size(), 3u);
        EXPECT_NE(object(r.lines[0], "GameCanvas/LevelEnd/ContinueButton/FocusFrame"), nullptr);
        EXPECT_EQ(r.lines[0]["scene"], "Level1Scene");
        EXPECT_EQ(r.lines[1]["scene"], "LoadingScene");
    }
}

// In a level the pad's Back opens the settings panel; the d-pad walks its controls from the top, A flips
// the focused toggle (and does not jump), right steps the focused slider by a tenth of its range.
TEST_F(DesktopControlsTest, BackOpensTheSettingsAndThePadWorksTheirControls) {
    const std::string panel = "GameCanvas/Running/SettingsPanel/";
    json script = json::array({
        padButton(5, "back", "down"),
        padButton(6, "back", "up"),
        padButton(8, "dpdown", "down"),
        padButton(9, "dpdown", "up"), // the first control: Effects
        dump(10),
        padButton(11, "a", "down"),
        padButton(12, "a", "up"),
        dump(14),
        padButton(15, "dpdown", "down"),
        padButton(16, "dpdown", "up"), // Sound
        padButton(17, "dpdown", "down"),
        padButton(18, "dpdown", "up"), // Shadows
        padButton(19, "dpdown", "down"),
        padButton(20, "dpdown", "up"), // the touch look slider
        padButton(21, "dpright", "down"),
        padButton(22, "dpright", "up"),
        dump(24),
    });
    const Run r = play(script, 25);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_TRUE(component(r.lines[0], "GameCanvas", "GameCanvas")["settingsopen"].get<bool>());
    EXPECT_NE(object(r.lines[0], panel + "NiceGraphicsToggle/FocusFrame"), nullptr);
    const bool before = component(r.lines[0], panel + "NiceGraphicsToggle", "Toggle")["isOn"].get<bool>();
    EXPECT_EQ(component(r.lines[1], panel + "NiceGraphicsToggle", "Toggle")["isOn"].get<bool>(), !before);
    EXPECT_EQ(r.lines[1]["static"]["VantrelGames"]["ps"]["nicegraphics"].get<bool>(), !before);
    EXPECT_FALSE(component(r.lines[1], "Player", "FirstPersonController")["m_Jumping"].get<bool>());
    const double slider0 =
        component(r.lines[1], panel + "SensitivitySlider", "Slider")["value"].get<double>();
    EXPECT_NE(object(r.lines[2], panel + "SensitivitySlider/FocusFrame"), nullptr);
    EXPECT_NEAR(component(r.lines[2], panel + "SensitivitySlider", "Slider")["value"].get<double>(),
                slider0 + 0.1, 1e-5);
}

// The controls page lists the touch controls beside the mouse, keys and pad: first for a player who
// opened it by touch, last for one who clicked it open; every column inside the page.
TEST_F(DesktopControlsTest, TheControlsPageListsTouchFirstForTouchAndLastForTheMouse) {
    const std::string page = "GameCanvas/Running/ControlsPage";
    const struct {
        const char* tag;
        int pointer; // 0 a finger, -1 the left mouse button
        std::vector<std::string> order;
    } cases[] = {{"touch", 0, {"Touch", "Keys", "Pad"}}, {"mouse", -1, {"Keys", "Pad", "Touch"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto press = [&](int frame, const std::string& object) {
            return json::array({{{"frame", frame},
                                 {"do", "pointer"},
                                 {"id", c.pointer},
                                 {"phase", "down"},
                                 {"object", object}},
                                {{"frame", frame + 1},
                                 {"do", "pointer"},
                                 {"id", c.pointer},
                                 {"phase", "up"},
                                 {"object", object}}});
        };
        json script = press(5, "GameCanvas/Running/SettingsButton");
        for (const json& a : press(10, "GameCanvas/Running/SettingsPanel/ControlsButton"))
            script.push_back(a);
        script.push_back(dump(14));
        const Run r = play(script, 15, 0.02f, c.tag);
        ASSERT_EQ(r.status, 0) << r.stderrText;
        ASSERT_EQ(r.lines.size(), 2u);
        const json* shown = object(r.lines[0], page);
        ASSERT_TRUE(shown);
        EXPECT_TRUE((*shown)["active"].get<bool>());
        const std::string touch = component(r.lines[0], page + "/Touch", "Text")["text"].get<std::string>();
        for (const char* row :
             {"Stick, lower left: walk", "Drag elsewhere: look", "Portal buttons: portal 1, 2",
              "Jump button: jump", "Grab button: grab, drop"})
            EXPECT_NE(touch.find(row), std::string::npos) << row;
        EXPECT_NE(component(r.lines[0], page + "/Keys", "Text")["text"].get<std::string>().find("W A S D"),
                  std::string::npos);
        const double width = component(r.lines[0], page, "RectTransform")["sizeDelta"][0].get<double>();
        double right = 0.0;
        for (const std::string& name : c.order) {
            json rt = component(r.lines[0], page + "/" + name, "RectTransform");
            const double x = rt["anchoredPosition"][0].get<double>();
            EXPECT_GT(x, right) << name << " is not right of the column before it";
            right = x + rt["sizeDelta"][0].get<double>();
        }
        EXPECT_LE(right, width) << "the last column runs past the page";
    }
}

// The arrow keys and Return work the menu as the d-pad and A do: right from Play to the level chooser's
// arrow, Return steps the level.
TEST_F(DesktopControlsTest, TheArrowsAndReturnWorkTheMenu) {
    json script = json::array({
        key(40, "right", "down"),
        key(41, "right", "up"),
        key(42, "return", "down"),
        key(43, "return", "up"),
        dump(45),
    });
    const Run r = play(script, 46, 0.02f, "menu", "MainMenuScene");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(component(r.lines[0], "MenuCanvas", "MainMenuCanvas")["selectedlevel"], 2);
    EXPECT_NE(object(r.lines[0], "MenuCanvas/Normal/LevelUp/FocusFrame"), nullptr);
}

// A pad action that names no button or axis, or a value out of range, stops the run with a reason.
TEST_F(DesktopControlsTest, BadMouseAndPadActionsStopTheRunWithAReason) {
    const json cases[] = {
        {{"frame", 2}, {"do", "pad"}, {"button", "turbo"}, {"state", "down"}},
        {{"frame", 2}, {"do", "pad"}, {"axis", "lefttrigger"}, {"value", -0.5}},
        {{"frame", 2}, {"do", "pad"}, {"axis", "leftx"}},
        {{"frame", 2}, {"do", "mouse"}, {"button", "fourth"}, {"state", "down"}},
        {{"frame", 2}, {"do", "mouse"}, {"dx", 4}},
        {{"frame", 2}, {"do", "mouse"}},
    };
    int i = 0;
    for (const json& bad : cases) {
        SCOPED_TRACE(bad.dump());
        const Run r = play(json::array({bad}), 4, 0.02f, std::to_string(i++));
        EXPECT_EQ(r.status, 4);
        EXPECT_NE(r.stderrText.find("frame 2"), std::string::npos) << r.stderrText;
    }
}

} // namespace
