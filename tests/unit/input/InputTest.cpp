/*
 * Feeds made-up key and pointer events to Input and checks what it reports frame by frame. Each
 * test queues events, calls frame() to let them take effect, then queries. Input is used through
 * static calls, so its state outlives a test and has to be reset before the next one.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using engine::Input;
using engine::Key;
using engine::PointerPhase;

namespace {

class InputTest : public ::testing::Test {
protected:
    // Without this a key held at the end of one test would still be down in the next; the axes
    // test ends with W and DownArrow held.
    void SetUp() override { Input::reset(); }
    void frame(float dt = 0.02f) { Input::beginFrame(dt); }
};

TEST_F(InputTest, DownAndUpHoldForTheOneFrameTheKeyChangesIn) {
    Input::queueKey(Key::Space, true);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::Space));
    EXPECT_TRUE(Input::getKey(Key::Space));
    // A frame without events ends the "down" report while the key still counts as held.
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

TEST_F(InputTest, AxesEaseTowardTheKeysAtThreePerSecondAndSnapOnTheOppositeKey) {
    Input::queueKey(Key::D, true);
    frame(0.1f);
    // 3 per second for 0.1 s gives 0.3, while the raw value jumps straight to 1.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.3f, 1e-6f);
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 1.0f);
    frame(0.5f);
    // 0.3 + 3 * 0.5 would be 1.8, so the value is clamped.
    EXPECT_EQ(Input::getAxis("Horizontal"), 1.0f); // never past 1
    Input::queueKey(Key::D, false);
    frame(0.1f);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.7f, 1e-6f);
    // The opposite way starts again from 0.
    Input::queueKey(Key::LeftArrow, true);
    frame(0.1f);
    // The axis stood at 0.7. It drops to 0 and then moves 0.3 the other way; easing without the
    // snap would give 0.4.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -0.3f, 1e-6f);
    Input::queueKey(Key::LeftArrow, false);
    // One second allows a change of 3, far more than the 0.3 left, so this also checks that the
    // return stops at 0.
    frame(1.0f);
    EXPECT_EQ(Input::getAxis("Horizontal"), 0.0f);
    // Both alternates of "Vertical" count; both directions at once cancel.
    Input::queueKey(Key::W, true);
    Input::queueKey(Key::DownArrow, true);
    frame(0.1f);
    EXPECT_EQ(Input::getAxisRaw("Vertical"), 0.0f);
    EXPECT_EQ(Input::getAxis("Unknown"), 0.0f);
}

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
    // Pointers 0 and 1 are still down here, so button 0 and the mouse position follow pointer -1.
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vector2(6, 6));
    // Stops the test on a wrong count, since the next line indexes the list.
    ASSERT_EQ(Input::activePointers().size(), 2u);
    EXPECT_EQ(Input::activePointers()[0].position, engine::Vector2(12, 22));
    frame();
    EXPECT_TRUE(Input::pointerEvents().empty());
}

TEST_F(InputTest, KeyNamesReadCaseInsensitively) {
    EXPECT_EQ(Input::keyFromName("Space"), Key::Space);
    EXPECT_EQ(Input::keyFromName("ESC"), Key::Escape);
    EXPECT_EQ(Input::keyFromName("e"), Key::E);
    EXPECT_EQ(Input::keyFromName("left"), Key::LeftArrow);
    EXPECT_EQ(Input::keyFromName("7"), Key::Alpha7);
    EXPECT_EQ(Input::keyFromName("jump"), Key::Unknown);
    // The name given for a key must read back as the same key.
    EXPECT_EQ(Input::keyFromName(Input::keyName(Key::RightShift)), Key::RightShift);
}

} // namespace
