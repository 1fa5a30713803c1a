// The touch controls on the shipped "GameCanvas" template, driven through the real pointer routing.
#include "SceneFixture.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/player/VirtualJoystick.h"
#include "game/player/VirtualLookArea.h"
#include "game/shell/ShellTypes.h"

using engine::Input;
using engine::PointerPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

class TouchControlsTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        engine::ui::registerUiTypes();
        game::registerPlayerTypes();
        game::registerShellTypes();
        engine::AssetStore::setMainRoot(GW_BUILD_ASSET_DIR);
        // A 1920 x 1080 screen: canvas units are screen pixels.
        engine::ui::Screen::setFallbackSize(1920, 1080);
        Input::reset();
        engine::Runtime::Hooks hooks;
        hooks.pollInput = [] { Input::beginFrame(engine::Time::deltaTime()); };
        engine::Runtime::instance().setHooks(hooks);

        engine::GameObject& cam = scene().createObject("Main Camera");
        cam.setTag("MainCamera");
        camera = cam.addComponent<engine::Camera>();
        std::string error;
        engine::GameObject* tpl = engine::AssetStore::main().loadTemplate("templates/GameCanvas.json", error);
        ASSERT_TRUE(tpl) << error;
        std::string name = "GameCanvas";
        canvas = &engine::instantiate(*tpl, scene(), nullptr, &name);
        joystick = canvas->getComponent<game::VirtualJoystick>();
        look = canvas->getComponent<game::VirtualLookArea>();
        // The cases below were measured on a 360 px stick at (120, 120); the layout's own stick is sized
        // in millimetres and sits nearer the corner.
        base().setAnchoredPosition({120, 120});
        base().setSizeDelta({360, 360});
        runFrames(1);
    }
    void TearDown() override {
        engine::ui::Screen::setDensity(1.0f);
        engine::Runtime::instance().setHooks({});
        Input::reset();
        SceneFixture::TearDown();
    }
    /// One pointer event, then one frame so the interface routes it.
    void pointer(int id, PointerPhase phase, Vector2 at) {
        Input::queuePointer({id, phase, at});
        runFrames(1);
    }
    engine::ui::RectTransform& base() { return *joystick->bgImg->rectTransform(); }
    Vector3 euler() { return camera->transform().eulerAngles(); }
    float yaw() { return euler().y; }

    engine::Camera* camera = nullptr;
    engine::GameObject* canvas = nullptr;
    game::VirtualJoystick* joystick = nullptr;
    game::VirtualLookArea* look = nullptr;
};

// The base lies at (120, 120) to (480, 480) with the template's pivot (0, 0).
TEST_F(TouchControlsTest, TheStickReadsMinusOneToOneAcrossTheBaseWithEitherPivot) {
    struct Case {
        Vector2 pivot;
        Vector2 at;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 0}, {300, 300}, {0, 0, 0}},
        {{0, 0}, {120, 300}, {-1, 0, 0}},
        {{0, 0}, {479, 300}, {0.994f, 0, 0}},
        {{0, 0}, {300, 479}, {0, 0, 0.994f}},
        {{0, 0}, {479, 479}, {0.7071f, 0, 0.7071f}},
        {{1, 1}, {300, 300}, {0, 0, 0}},
        {{1, 1}, {120, 300}, {-1, 0, 0}},
        {{1, 1}, {300, 480}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivot.x << " at " << c.at.x << "," << c.at.y);
        base().setPivot(c.pivot);
        // Keep the base where it was on screen: with pivot (1, 1) its anchored point is the top right.
        base().setAnchoredPosition(c.pivot.x == 1.0f ? Vector2(480, 480) : Vector2(120, 120));
        runFrames(1);
        pointer(0, PointerPhase::Down, {130, 130});
        EXPECT_EQ(joystick->indexJS, 0);
        pointer(0, PointerPhase::Move, c.at);
        EXPECT_NEAR(joystick->inputVector.x, c.expected.x, 2e-3f);
        EXPECT_EQ(joystick->inputVector.y, 0.0f);
        EXPECT_NEAR(joystick->inputVector.z, c.expected.z, 2e-3f);
        Vector2 knob = joystick->joystickImg->rectTransform()->anchoredPosition();
        EXPECT_NEAR(knob.x, c.expected.x * 360 / 2.5f, 0.5f);
        pointer(0, PointerPhase::Up, c.at);
        EXPECT_EQ(joystick->indexJS, -10);
        EXPECT_EQ(joystick->inputVector, Vector3(0.0f));
        EXPECT_EQ(joystick->joystickImg->rectTransform()->anchoredPosition(), Vector2(0.0f));
    }
}

TEST_F(TouchControlsTest, AnAxisAtZeroFallsBackToTheKeyboard) {
    pointer(0, PointerPhase::Down, {300, 300});
    pointer(0, PointerPhase::Move, {300, 470}); // straight forwards: x is exactly 0
    ASSERT_EQ(joystick->inputVector.x, 0.0f);
    Input::queueKey(engine::Key::D, true);
    runFrames(10);
    EXPECT_GT(joystick->GetHorizontal(), 0.5f);
    EXPECT_EQ(joystick->GetVertical(), joystick->inputVector.z);
    Input::queueKey(engine::Key::D, false);
}

TEST_F(TouchControlsTest, TwoFingersEachDriveTheirOwnControl) {
    pointer(0, PointerPhase::Down, {300, 300});  // joystick
    pointer(1, PointerPhase::Down, {1400, 600}); // look zone
    EXPECT_EQ(joystick->indexJS, 0);
    EXPECT_EQ(look->indexLA, 1);
    pointer(0, PointerPhase::Move, {450, 300});
    EXPECT_GT(joystick->inputVector.x, 0.5f);
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f); // the stick's finger turns nothing
    // The look finger's press moved lastPos last; its drags turn the camera and leave the stick alone.
    Vector3 stick = joystick->inputVector;
    pointer(1, PointerPhase::Move, {1420, 600});
    pointer(1, PointerPhase::Move, {1460, 600});
    EXPECT_NEAR(yaw(), 60 * look->lookSpeed, 1e-3f);
    EXPECT_EQ(joystick->inputVector, stick);
}

TEST_F(TouchControlsTest, APressWhereTheZonesOverlapDrivesBoth) {
    base().setAnchoredPosition({1000, 120}); // inside the look zone, which starts at 45 % of the width
    runFrames(1);
    pointer(3, PointerPhase::Down, {1180, 300});
    EXPECT_EQ(joystick->indexJS, 3);
    EXPECT_EQ(look->indexLA, 3);
    pointer(3, PointerPhase::Move, {1240, 300});
    EXPECT_GT(joystick->inputVector.x, 0.2f);
    EXPECT_NEAR(yaw(), 60 * look->lookSpeed, 1e-3f);
}

TEST_F(TouchControlsTest, AnotherFingersPressLeavesTheLookFingerAlone) {
    pointer(1, PointerPhase::Down, {1400, 600});
    pointer(1, PointerPhase::Move, {1420, 600});
    const float after = yaw();
    EXPECT_NEAR(after, 20 * look->lookSpeed, 1e-3f);
    // A second finger lands far away: the look finger's next step still measures from its own last point.
    pointer(2, PointerPhase::Down, {100, 1000});
    pointer(1, PointerPhase::Move, {1430, 600});
    EXPECT_NEAR(yaw(), after + 10 * look->lookSpeed, 1e-3f);
}

TEST_F(TouchControlsTest, OnlyAStepNoFingerCouldMakeInOneFrameIsThrownAway) {
    pointer(1, PointerPhase::Down, {1000, 600});
    pointer(1, PointerPhase::Move, {1010, 600});
    const float after = yaw();
    // 800 px (150 mm at this density) within one frame from a finger moving at 0.5 mm a frame: a lost
    // event, not a move.
    pointer(1, PointerPhase::Move, {1810, 600});
    EXPECT_NEAR(yaw(), after, 1e-3f);
    pointer(1, PointerPhase::Move, {1800, 600}); // then it turns normally again
    EXPECT_NEAR(yaw(), after - 10 * look->lookSpeed, 1e-3f);
}

// A flick at 60 Hz, each step in millimetres on the glass, as a phone of each density reports it.
TEST_F(TouchControlsTest, TheSameDragInMillimetresTurnsTheSameAtEveryDensityAndAFastFlickTurns) {
    const float stepsMm[] = {2, 6, 12, 18, 18, 12, 6, 2}; // peaks at 18 mm a frame: about 1 m/s
    float totalMm = 0;
    for (float mm : stepsMm)
        totalMm += mm;
    for (float density : {1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "density " << density);
        engine::ui::Screen::setDensity(density);
        camera->transform().setRotation(engine::Quaternion(1, 0, 0, 0));
        const float pxPerMm = density * engine::ui::Screen::kPixelsPerMillimetre;
        float x = 1910;
        Input::queuePointer({5, PointerPhase::Down, {x, 600}});
        runFrames(1, 1.0f / 60.0f);
        for (float mm : stepsMm) {
            x -= mm * pxPerMm;
            Input::queuePointer({5, PointerPhase::Move, {x, 600}});
            runFrames(1, 1.0f / 60.0f);
        }
        Input::queuePointer({5, PointerPhase::Up, {x, 600}});
        runFrames(1, 1.0f / 60.0f);
        // Turned left by lookSpeed per density-independent pixel: nothing lost, nothing added.
        const float expected = 360.0f - totalMm * engine::ui::Screen::kPixelsPerMillimetre * look->lookSpeed;
        EXPECT_NEAR(yaw(), expected, 0.05f);
    }
    engine::ui::Screen::setDensity(1.0f);
}

TEST_F(TouchControlsTest, AFingerChangeDoesNotJump) {
    pointer(1, PointerPhase::Down, {1000, 600});
    pointer(1, PointerPhase::Move, {1010, 600});
    const float after = yaw();
    // A second finger presses inside the zone and takes the look over: it measures from its own press.
    pointer(3, PointerPhase::Down, {1700, 300});
    EXPECT_EQ(look->indexLA, 3);
    pointer(3, PointerPhase::Move, {1715, 300});
    EXPECT_NEAR(yaw(), after + 15 * look->lookSpeed, 1e-3f);
    pointer(1, PointerPhase::Move, {1100, 600}); // the old finger turns nothing now
    EXPECT_NEAR(yaw(), after + 15 * look->lookSpeed, 1e-3f);
}

TEST_F(TouchControlsTest, ThePitchStopsSeventyDegreesFromTheHorizonAndNeverRolls) {
    pointer(1, PointerPhase::Down, {1400, 200});
    for (int y = 220; y <= 1000; y += 20)
        pointer(1, PointerPhase::Move, {1400 + (y - 200) * 0.5f, static_cast<float>(y)});
    EXPECT_NEAR(euler().x, 290.0f, 1e-2f); // 70 degrees up
    EXPECT_NEAR(euler().z, 0.0f, 1e-2f);
    for (int y = 980; y >= 100; y -= 20)
        pointer(1, PointerPhase::Move, {1790, static_cast<float>(y)});
    EXPECT_NEAR(euler().x, 70.0f, 1e-2f); // 70 degrees down
    EXPECT_NEAR(euler().z, 0.0f, 1e-2f);
}

TEST_F(TouchControlsTest, APressOutsideBothZonesMovesNothing) {
    pointer(4, PointerPhase::Down, {700, 900});
    EXPECT_EQ(joystick->indexJS, -10);
    EXPECT_EQ(look->indexLA, -10);
    pointer(4, PointerPhase::Move, {760, 900});
    pointer(4, PointerPhase::Move, {800, 950});
    EXPECT_EQ(joystick->inputVector, Vector3(0.0f));
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f);
}

} // namespace
