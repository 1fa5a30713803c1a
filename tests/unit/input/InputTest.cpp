/*
 * Drives the input system with queued events and checks what the game would read in the frame
 * after. Input keeps its state in static storage, so each test starts from a reset; events are
 * queued first and take effect at the next beginFrame(). The first group of tests feeds Input
 * directly with keys, pointers and gamepad values. The second sends events through SDL's own
 * queue, which pumpSdlEvents() must empty into Input before the frame begins.
 */
#include "engine/input/Input.h"
#include "engine/input/SdlEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::Input;
using engine::InputDevice;
using engine::Key;
using engine::PointerPhase;
using engine::Vector2;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::reset(); }
    // The frame length matters to the eased axes alone among these checks, so other tests keep the
    // default of 0.02 seconds.
    void frame(float dt = 0.02f) { Input::beginFrame(dt); }
};

// An edge such as getKeyDown() lasts one frame, while getKey() holds until the release, so a test
// needs a second frame() to see the edge go away.
TEST_F(InputTest, DownAndUpHoldForTheOneFrameTheKeyChangesIn) {
    Input::queueKey(Key::Space, true);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::Space));
    frame();
    EXPECT_FALSE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::Space));
    Input::queueKey(Key::Space, true); // a repeat while held is not a new press
    frame();
    EXPECT_FALSE(Input::getKeyDown(Key::Space));
    Input::queueKey(Key::Space, false);
    frame();
    EXPECT_TRUE(Input::getKeyUp(Key::Space));
    EXPECT_FALSE(Input::getKey(Key::Space));
    frame();
    EXPECT_FALSE(Input::getKeyUp(Key::Space));
}

// The eased value moves by 3 times the frame length: 0.1 s gives 0.3, and a further 0.5 s would
// reach 1.8 but is held at 1. After the release it falls back at the same rate, 1 - 0.3 = 0.7. The
// raw axis jumps straight to 1.
TEST_F(InputTest, AxesEaseTowardTheKeysAtThreePerSecondAndSnapOnTheOppositeKey) {
    Input::queueKey(Key::D, true);
    frame(0.1f);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.3f, 1e-6f);
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 1.0f);
    frame(0.5f);
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f); // never past 1
    Input::queueKey(Key::D, false);
    frame(0.1f);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.7f, 1e-6f);
    // The opposite way starts again from 0.
    Input::queueKey(Key::LeftArrow, true);
    // Easing on from 0.7 would give 0.4; the snap to 0 comes first, so the result is -0.3.
    frame(0.1f);
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.3f, 1e-6f);
    Input::queueKey(Key::LeftArrow, false);
    // A full second would carry the value 3 units, well past the centre, but it has to stop at
    // exactly 0.
    frame(1.0f);
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    // Both alternates of "Vertical" count; both directions at once cancel.
    Input::queueKey(Key::W, true);
    Input::queueKey(Key::DownArrow, true);
    frame(0.1f);
    EXPECT_EQ(Input::getAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(Input::getAxis("Unknown"), 0.0f);
}

// Id -1 is the mouse, and mouse button 0 follows it: its release ends the button although touches
// 0 and 1 are still down. The pointer events belong to one frame, while the active list keeps a
// pointer, with its latest position, until it goes up.
TEST_F(InputTest, PointersKeepTheirIdsAndMouseButtonsFollowTheirPointers) {
    Input::queuePointer({0, PointerPhase::Down, {10, 20}});
    Input::queuePointer({1, PointerPhase::Down, {30, 40}});
    Input::queuePointer({-1, PointerPhase::Down, {5, 5}});
    frame();
    ASSERT_EQ(Input::pointerEvents().size(), 3u);
    EXPECT_EQ(Input::activePointers().size(), 3u);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    Input::queuePointer({0, PointerPhase::Move, {12, 22}});
    Input::queuePointer({-1, PointerPhase::Up, {6, 6}});
    frame();
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector2(6, 6));
    ASSERT_EQ(Input::activePointers().size(), 2u);
    EXPECT_EQ(Input::activePointers()[0].position, engine::Vector2(12, 22));
    frame();
    EXPECT_TRUE(Input::pointerEvents().empty());
}

// An unknown name gives Key::Unknown instead of failing, and a name from keyName() must read back
// as the same key.
TEST_F(InputTest, KeyNamesReadCaseInsensitively) {
    EXPECT_EQ(Input::keyFromName("Space"), Key::Space);
    EXPECT_EQ(Input::keyFromName("ESC"), Key::Escape);
    EXPECT_EQ(Input::keyFromName("e"), Key::E);
    EXPECT_EQ(Input::keyFromName("left"), Key::LeftArrow);
    EXPECT_EQ(Input::keyFromName("7"), Key::Alpha7);
    EXPECT_EQ(Input::keyFromName("jump"), Key::Unknown);
    EXPECT_EQ(Input::keyFromName(Input::keyName(Key::RightShift)), Key::RightShift);
}

// The dead zone has a radius of 0.2 and the rest is stretched to 0..1: a tilt of 0.6 gives (0.6 -
// 0.2) / (1 - 0.2) = 0.5. It works on the length of both axes together, so (0.15, -0.12), about
// 0.19 long, counts as rest. Longer than 1 is cut to 1 with the direction kept.
TEST_F(InputTest, SticksHaveARadialDeadZoneAndReachFullTiltPastIt) {
    struct Case {
        Vector2 raw, want;
    };
    const Case cases[] = {
        {{0.15f, -0.12f}, {0, 0}},                  // resting off centre: nothing
        {{0.2f, 0}, {0, 0}},                        // the edge of the zone
        {{0.6f, 0}, {0.5f, 0}},                     // half way from the edge to full tilt
        {{0, -1}, {0, -1}},                         // full tilt
        {{0.8f, 0.8f}, {0.70710678f, 0.70710678f}}, // past full tilt on a diagonal: length 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw.x << ", " << c.raw.y);
        // Both axes are set for each case, so that nothing is carried over from the one before.
        Input::queueGamepadAxis(GamepadAxis::RightX, c.raw.x);
        Input::queueGamepadAxis(GamepadAxis::RightY, c.raw.y);
        frame();
        const Vector2 v = Input::gamepadStick(true);
        EXPECT_NEAR(v.x, c.want.x, 1e-5f);
        EXPECT_NEAR(v.y, c.want.y, 1e-5f);
        EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::RightX), c.raw.x); // the raw axis as it came
    }
    // Triggers take 0..1, sticks -1..1; what lies outside is held to the range, NaN is dropped.
    Input::queueGamepadAxis(GamepadAxis::LeftTrigger, -0.5f);
    Input::queueGamepadAxis(GamepadAxis::LeftX, 3.0f);
    // Nothing was queued for this axis before, so dropping the NaN leaves it at its rest value of
    // 0.
    Input::queueGamepadAxis(GamepadAxis::LeftY, std::nanf(""));
    frame();
    EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::LeftTrigger), 0.0f);
    EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::LeftX), 1.0f);
    EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::LeftY), 0.0f);
}

// The stick passes through the same dead zone as gamepadStick(), so -0.6 reads as -0.5, and it is
// not eased over time.
TEST_F(InputTest, TheNamedAxesTakeTheLeftStickWhileTheirKeysRest) {
    Input::queueGamepadAxis(GamepadAxis::LeftX, 0.1f);
    Input::queueGamepadAxis(GamepadAxis::LeftY, -0.15f); // inside the dead zone together
    frame();
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    Input::queueGamepadAxis(GamepadAxis::LeftX, -0.6f);
    Input::queueGamepadAxis(GamepadAxis::LeftY, 0.0f);
    frame();
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.5f, 1e-5f);
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
    Input::queueKey(Key::D, true); // a key wins over the stick
    frame(0.1f);
    // The key eases from 0, not from the stick's last -0.5, which would have given -0.2.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.3f, 1e-5f);
}

// Touch is the answer after a reset, before anything has been used. The 0.3 tilt below lies
// outside the 0.2 dead zone yet does not switch the device, so taking over needs more than a
// reading above zero.
TEST_F(InputTest, TheLastDeviceFollowsTouchesKeysMouseAndPadButEscapeDoesNotCount) {
    EXPECT_EQ(Input::lastDevice(), InputDevice::Touch);
    Input::queueMouseMotion({3, 0});
    frame();
    EXPECT_EQ(Input::lastDevice(), InputDevice::KeyboardMouse);
    EXPECT_EQ(Input::mouseDelta(), Vector2(3, 0));
    frame();
    EXPECT_EQ(Input::mouseDelta(), Vector2(0, 0));      // motion lasts its frame
    Input::queueGamepadAxis(GamepadAxis::RightX, 0.3f); // a rest, not a use
    frame();
    EXPECT_EQ(Input::lastDevice(), InputDevice::KeyboardMouse);
    Input::queueGamepadButton(GamepadButton::A, true);
    frame();
    EXPECT_EQ(Input::lastDevice(), InputDevice::Gamepad);
    Input::queueKey(Key::Escape, true); // also a phone's back button
    frame();
    EXPECT_EQ(Input::lastDevice(), InputDevice::Gamepad);
    Input::queuePointer({0, PointerPhase::Down, {1, 1}});
    frame();
    EXPECT_EQ(Input::lastDevice(), InputDevice::Touch);
}

// Unplugging has to produce a button-up edge as well as clear the held state, or game code waiting
// for the release would miss it. The stick that was pushed fully up returns to rest in the same
// frame.
TEST_F(InputTest, APadPulledOutLetsGoOfEverything) {
    Input::queueGamepadCount(1);
    Input::queueGamepadButton(GamepadButton::LeftShoulder, true);
    Input::queueGamepadAxis(GamepadAxis::LeftY, 1.0f);
    frame();
    EXPECT_TRUE(Input::gamepadConnected());
    EXPECT_TRUE(Input::getGamepadButtonDown(GamepadButton::LeftShoulder));
    Input::queueGamepadCount(0);
    frame();
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_TRUE(Input::getGamepadButtonUp(GamepadButton::LeftShoulder));
    EXPECT_FALSE(Input::getGamepadButton(GamepadButton::LeftShoulder));
    EXPECT_EQ(Input::getAxis("Vertical"), 0.0f);
}

// The platform's path: events go into SDL's own queue and come out of pumpSdlEvents as the game sees them.
class SdlInputTest : public InputTest {
protected:
    // If SDL fails to start, the fatal assertion skips the test body, but TearDown() still runs.
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    // The virtual pad is detached while SDL is still running, since SDL_Quit() shuts the joystick
    // system down. The pointer lock is released so that it does not reach into the next test.
    void TearDown() override {
        engine::detachVirtualGamepad();
        Input::setPointerLocked(false);
        SDL_Quit();
    }
    // Pumping comes first so that the SDL events are queued in Input when the frame begins; the
    // other way round they would show up one frame late.
    void pump() {
        engine::pumpSdlEvents(kWidth, kHeight);
        frame();
    }
    static constexpr int kWidth = 400, kHeight = 300;
};

// The window height goes to both the push and the pump because SDL counts y down from the top,
// while these positions count up from the bottom; 50 must come back as 50. The same press is
// visible to getMouseButtonDown() but not to the ForGame variant, which reports it once the
// pointer is locked.
TEST_F(SdlInputTest, AFreeMouseIsAPointerAndALockedOneReachesOnlyTheGame) {
    engine::pushMouseButton(0, true, {100, 50}, kHeight);
    engine::pushMouseMotion({5, -2}, {105, 52}, kHeight);
    pump();
    ASSERT_EQ(Input::pointerEvents().size(), 2u); // press and drag, bottom-left origin kept
    EXPECT_EQ(Input::pointerEvents()[0].id, -1);
    EXPECT_EQ(Input::pointerEvents()[0].position, Vector2(100, 50));
    EXPECT_EQ(Input::pointerEvents()[1].position, Vector2(105, 52));
    EXPECT_EQ(Input::mouseDelta(), Vector2(5, -2));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_FALSE(Input::getMouseButtonDownForGame(0));

    // Locked while held: the release still goes to the interface, which had the press.
    Input::setPointerLocked(true);
    // Without this release the interface would be left with a press that never ends.
    engine::pushMouseButton(0, false, {105, 52}, kHeight);
    pump();
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].phase, PointerPhase::Up);

    engine::pushMouseButton(1, true, {0, 0}, kHeight);
    engine::pushMouseMotion({-7, 4}, {0, 0}, kHeight);
    engine::pushMouseMotion({-1, 1}, {0, 0}, kHeight);
    pump();
    EXPECT_TRUE(Input::pointerEvents().empty());
    EXPECT_TRUE(Input::getMouseButtonDownForGame(1));
    EXPECT_EQ(Input::mouseDelta(), Vector2(-8, 5)); // a frame's motion adds up
    engine::pushMouseButton(1, false, {0, 0}, kHeight);
    pump();
    EXPECT_TRUE(Input::getMouseButtonUp(1));
    EXPECT_TRUE(Input::pointerEvents().empty());
}

// Goes the whole way from a simulated device through SDL to Input. Values pass through SDL's
// 16-bit axes, hence the tolerance of 1e-4: one step there is about 0.00003. SDL itself counts a
// stick pushed away as negative, while here up is positive.
TEST_F(SdlInputTest, AVirtualPadReachesTheGameAsAPlugAndPlayController) {
    std::string error;
    ASSERT_TRUE(engine::attachVirtualGamepad(&error)) << error;
    engine::setVirtualGamepadButton(GamepadButton::A, true);
    engine::setVirtualGamepadAxis(GamepadAxis::LeftY, 1.0f); // pushed away: up
    engine::setVirtualGamepadAxis(GamepadAxis::RightTrigger, 1.0f);
    pump();
    EXPECT_TRUE(Input::gamepadConnected());
    EXPECT_TRUE(Input::getGamepadButtonDown(GamepadButton::A));
    EXPECT_NEAR(Input::getGamepadAxis(GamepadAxis::LeftY), 1.0f, 1e-4f);
    EXPECT_NEAR(Input::getGamepadAxis(GamepadAxis::RightTrigger), 1.0f, 1e-4f);
    EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::LeftTrigger), 0.0f); // untouched: at rest, not half in
    EXPECT_EQ(Input::lastDevice(), InputDevice::Gamepad);
    engine::setVirtualGamepadButton(GamepadButton::A, false);
    engine::setVirtualGamepadAxis(GamepadAxis::LeftX, -0.5f);
    pump();
    EXPECT_TRUE(Input::getGamepadButtonUp(GamepadButton::A));
    EXPECT_NEAR(Input::getGamepadAxis(GamepadAxis::LeftX), -0.5f, 1e-4f);

    // LeftY was still fully pushed at this point, so a reading of 0 afterwards shows that the
    // unplugging cleared it.
    engine::detachVirtualGamepad();
    pump();
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(Input::getGamepadAxis(GamepadAxis::LeftY), 0.0f);
    // Plugged in again, it is heard again.
    ASSERT_TRUE(engine::attachVirtualGamepad(&error)) << error;
    // Start was not pressed before, so its down edge can only come from the newly attached pad.
    engine::setVirtualGamepadButton(GamepadButton::Start, true);
    pump();
    EXPECT_TRUE(Input::getGamepadButtonDown(GamepadButton::Start));
}

} // namespace
