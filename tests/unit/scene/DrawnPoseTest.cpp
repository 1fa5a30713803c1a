// Poses drawn between physics steps: blending of recorded step motion, what cuts it, how children follow.
#include "SceneFixture.h"

#include "engine/scene/DrawnPose.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

::testing::AssertionResult near(Vector3 a, Vector3 b, float eps = 1e-5f) {
    // Returning an AssertionResult rather than a bool lets a failed EXPECT_TRUE print both
    // vectors.
    if (math::approx(a, b, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << math::toString(a) << ", expected " << math::toString(b);
}

// DrawnPose is driven through static calls, so the motion and fraction one test leaves behind
// could reach the next. Clearing it on both sides of each test keeps the tests independent of
// their order.
class DrawnPoseTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        DrawnPose::reset();
    }
    void TearDown() override {
        DrawnPose::reset();
        SceneFixture::TearDown();
    }
    // The object gets no parent here, so its local position is also its world position until a
    // test reparents it.
    Transform& make(const char* name, Vector3 at) {
        Transform& t = scene().createObject(name).transform();
        t.setLocalPosition(at);
        return t;
    }
    /// One step that moves `t` from where it is to `to`.
    void stepTo(Transform& t, Vector3 to, StepBlend blend = StepBlend::Interpolate) {
        // Opens a new step, so motion recorded for an earlier one no longer blends.
        DrawnPose::beginStep();
        // Must be read before the move overwrites it, because recordStepMotion takes the starting
        // pose from its caller. The rotation passed below is the current one, so only the position
        // blends.
        const Vector3 from = t.localPosition();
        t.setLocalPosition(to);
        DrawnPose::recordStepMotion(t, from, t.localRotation(), blend);
    }
};

// With a move from 1 to 2 and a fraction of 0.25, Interpolate draws 1 + 0.25 * 1 = 1.25, one step
// behind, while Extrapolate carries on past the end to 2 + 0.25 * 1 = 2.25.
struct Blend {
    const char* name;
    StepBlend blend;
    float fraction;
    float drawnX; // moving from x = 1 to x = 2 in the last step
};

class DrawnPoseBlend : public DrawnPoseTest, public ::testing::WithParamInterface<Blend> {};

TEST_P(DrawnPoseBlend, DrawsBetweenOrBeyondTheStepPosesWhileLogicKeepsTheStepPose) {
    const Blend& c = GetParam();
    Transform& t = make("Body", {1, 0, 0});
    stepTo(t, {2, 0, 0}, c.blend);
    DrawnPose::setStepFraction(c.fraction);
    EXPECT_TRUE(near(DrawnPose::position(t), {c.drawnX, 0, 0})) << c.name;
    // Column 3 of the matrix holds the translation, so this checks that the matrix and position()
    // agree.
    EXPECT_TRUE(near(Vector3(DrawnPose::localToWorld(t)[3]), {c.drawnX, 0, 0})) << c.name;
    EXPECT_EQ(t.position(), Vector3(2, 0, 0)) << c.name;
    // An extrapolated pose counts as blended even at fraction 0, where it coincides with the step
    // pose.
    EXPECT_EQ(DrawnPose::isBlended(t), c.fraction < 1.0f || c.blend == StepBlend::Extrapolate) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scene, DrawnPoseBlend,
                         ::testing::Values(Blend{"at_the_step", StepBlend::Interpolate, 0.0f, 1.0f},
                                           Blend{"a_quarter_on", StepBlend::Interpolate, 0.25f, 1.25f},
                                           Blend{"nearly_next", StepBlend::Interpolate, 0.9f, 1.9f},
                                           Blend{"predicted", StepBlend::Extrapolate, 0.25f, 2.25f},
                                           Blend{"predicted_at_the_step", StepBlend::Extrapolate, 0.0f,
                                                 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawnPoseTest, AStepWithoutMotionOrAPoseSetByCodeIsDrawnAsItIs) {
    Transform& t = make("Body", {1, 0, 0});
    stepTo(t, {2, 0, 0});
    DrawnPose::setStepFraction(0.5f);
    ASSERT_TRUE(near(DrawnPose::position(t), {1.5f, 0, 0}));
    // The position no longer matches the end of the recorded step, which is enough to cut the
    // blend without any call to DrawnPose.
    t.setLocalPosition({7, 0, 0}); // a teleport
    EXPECT_EQ(DrawnPose::position(t), Vector3(7, 0, 0));
    EXPECT_FALSE(DrawnPose::isBlended(t));

    stepTo(t, {8, 0, 0});
    // Without this call the move from 7 to 8 would still blend and be drawn at 7.5.
    DrawnPose::beginStep(); // a step in which nothing moved it
    DrawnPose::setStepFraction(0.5f);
    EXPECT_EQ(DrawnPose::position(t), Vector3(8, 0, 0));
}

// The blend runs from 0 to 3, so half way is 1.5. If the second record replaced the first start,
// it would run from 1 to 3 and give 2.
TEST_F(DrawnPoseTest, TwoMovesInOneStepBlendFromTheFirstStart) {
    Transform& t = make("Body", {0, 0, 0});
    DrawnPose::beginStep();
    t.setLocalPosition({1, 0, 0});
    DrawnPose::recordStepMotion(t, {0, 0, 0}, math::identity());
    t.setLocalPosition({3, 0, 0});
    DrawnPose::recordStepMotion(t, {1, 0, 0}, math::identity());
    DrawnPose::setStepFraction(0.5f);
    EXPECT_TRUE(near(DrawnPose::position(t), {1.5f, 0, 0}));
}

// The head has no recorded motion of its own. The body is drawn at 0.25 * 4 = 1, and the head's
// offset lies on the turning axis, so the body's yaw leaves it at (1, 1, 0). The two 90 degree
// turns add up to 180.
TEST_F(DrawnPoseTest, ChildrenAreDrawnOnTheirParentsDrawnPose) {
    Transform& body = make("Body", {0, 0, 0});
    Transform& head = make("Head", {0, 0, 0});
    head.setParent(&body, false);
    head.setLocalPosition({0, 1, 0});
    head.setLocalRotation(math::angleAxis(90, math::kUp));
    // Set before stepTo, so the step starts and ends with this rotation and only the body's
    // position blends.
    body.setLocalRotation(math::angleAxis(90, math::kUp));
    stepTo(body, {4, 0, 0});
    DrawnPose::setStepFraction(0.25f);
    EXPECT_TRUE(DrawnPose::isBlended(head));
    EXPECT_TRUE(near(DrawnPose::position(head), {1, 1, 0}));
    EXPECT_TRUE(math::approx(DrawnPose::rotation(head), math::angleAxis(180, math::kUp), 1e-5f));
    EXPECT_TRUE(near(Vector3(DrawnPose::localToWorld(head)[3]), {1, 1, 0}));
    EXPECT_TRUE(near(head.position(), {4, 1, 0}));
}

TEST_F(DrawnPoseTest, ARotationTurnedByCodeSinceTheStepIsDrawnAsItIsWhileThePositionBlends) {
    // A camera whose bob moves in the step and whose look turns every frame.
    Transform& camera = make("Camera", {0, 0, 0});
    stepTo(camera, {0, 1, 0});
    // Position and rotation are cut separately: this turn departs from the recorded rotation,
    // while the untouched position still blends to 0.5.
    camera.setLocalRotation(math::angleAxis(30, math::kUp));
    DrawnPose::setStepFraction(0.5f);
    EXPECT_TRUE(near(DrawnPose::localPosition(camera), {0, 0.5f, 0}));
    EXPECT_EQ(DrawnPose::localRotation(camera), camera.localRotation());
}

TEST_F(DrawnPoseTest, RotationsBlendAlongTheShortArc) {
    Transform& t = make("Spinner", {0, 0, 0});
    DrawnPose::beginStep();
    t.setLocalRotation(math::angleAxis(90, math::kUp));
    // The start pose is passed by hand because stepTo records position changes only.
    DrawnPose::recordStepMotion(t, {0, 0, 0}, math::identity());
    DrawnPose::setStepFraction(0.5f);
    EXPECT_TRUE(math::approx(DrawnPose::rotation(t), math::angleAxis(45, math::kUp), 1e-5f));
}

// The recorded motion of one unit along +z is turned to +x, so the blend on the far side runs from
// (9, 0, 0) to (10, 0, 0) and is drawn half way at 9.5.
TEST_F(DrawnPoseTest, ATeleportThatCarriesTheMotionKeepsBlendingOnTheFarSide) {
    // Out of a portal at (10, 0, 0) that faces +x: +z becomes +x.
    const Quaternion turn = math::angleAxis(90, math::kUp);
    Transform& cube = make("Cube", {0, 0, 0});
    Transform& player = make("Player", {0, 0, 0});
    DrawnPose::beginStep();
    for (Transform* t : {&cube, &player}) {
        t->setLocalPosition({0, 0, 1}); // moving +z
        DrawnPose::recordStepMotion(*t, {0, 0, 0}, math::identity());
        // The pose before the jump has to be saved here, since teleported() is called once the new
        // pose is in place.
        const Vector3 oldPosition = t->localPosition();
        const Quaternion oldRotation = t->localRotation();
        t->setLocalPosition({10, 0, 0});
        if (t == &cube) t->setLocalRotation(turn); // the player stays upright: only its look turns
        DrawnPose::teleported(*t, oldPosition, oldRotation, turn);
    }
    DrawnPose::setStepFraction(0.5f);
    EXPECT_TRUE(near(DrawnPose::position(cube), {9.5f, 0, 0}));
    EXPECT_TRUE(math::approx(DrawnPose::rotation(cube), turn, 1e-5f));
    EXPECT_TRUE(near(DrawnPose::position(player), {9.5f, 0, 0}));
    // The turn applies to the player's motion but not to its rotation, which code left unchanged.
    EXPECT_EQ(DrawnPose::rotation(player), math::identity());

    // Without carrying the motion the far side is drawn where the jump put it.
    Transform& ball = make("Ball", {0, 0, 0});
    ball.setLocalPosition({0, 0, 1});
    DrawnPose::recordStepMotion(ball, {0, 0, 0}, math::identity());
    // No teleported() call follows, so the jump is treated like any other position set by code and
    // the blend is dropped.
    ball.setLocalPosition({10, 0, 0});
    DrawnPose::setStepFraction(0.5f);
    EXPECT_EQ(DrawnPose::position(ball), Vector3(10, 0, 0));
}

} // namespace
