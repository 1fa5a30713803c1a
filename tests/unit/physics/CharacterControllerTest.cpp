// The CharacterController component: moves, flags, grounded, velocity, hits, teleports, moving parents.
#include "PhysicsFixture.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

#include <cmath>

using namespace engine;

namespace physics_test {
namespace {

constexpr float kStandY = 1.08f; // a 2 m capsule a skin width above y = 0

::testing::AssertionResult near(Vector3 actual, Vector3 expected, float eps) {
    if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << math::toString(actual) << ", expected " << math::toString(expected);
}

// Tests call player() before walk(), because the walking driver goes through cc. On each step it
// passes the stored velocity to move() and appends the result to flags, while the Listener on the
// same object gathers the hits.
class Controller : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        floor();
    }
    CharacterController& player(Vector3 at) {
        GameObject& o = object("Player", at);
        listener = &listen(o, "p");
        cc = o.addComponent<CharacterController>();
        return *cc;
    }
    /// Walks at `velocity` every step with a downward stick speed, as the game's controller does.
    void walk(Vector3 velocity, int frames, float stick = 10.0f) {
        // The driver reads this member on each step, so a second walk() changes course without
        // adding another driver.
        walking = Vector3(velocity.x, -stick, velocity.z);
        // Created once per test; a second walker would call move() twice a step and double the
        // distance.
        if (!walker) walker = &everyStep([this] { flags.push_back(cc->move(walking * Time::deltaTime())); });
        runFrames(frames);
    }
    Vector3 position() const { return cc->transform().position(); }

    CharacterController* cc = nullptr;
    Listener* listener = nullptr;
    std::vector<CollisionFlags> flags;
    Driver* walker = nullptr;
    Vector3 walking{0.0f};
};

TEST_F(Controller, LandsFlagsBelowAndWalksOnFlatGround) {
    player({0, 3, 0});
    float vy = 0;
    everyStep([&] {
        // Gravity builds up while airborne, but once grounded the speed is held at -10 m/s. At
        // 0.02 s a step that asks for 0.2 m downwards, which keeps the floor contact and so the
        // Below flag.
        vy = cc->isGrounded() ? -10.0f : vy - 9.81f * Time::deltaTime();
        flags.push_back(cc->move(Vector3(0, vy, 0) * Time::deltaTime()));
    });
    runFrames(60);
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_EQ(flags.back(), CollisionFlags::Below);
    EXPECT_FALSE(any(flags.front(), CollisionFlags::Below));
    EXPECT_NEAR(position().y, kStandY, 3e-3f);
    EXPECT_EQ(listener->hits.front().gameObject->name(), "Floor");
    EXPECT_TRUE(near(listener->hits.front().normal, {0, 1, 0}, 1e-3f));
    EXPECT_EQ(listener->hits.front().controller, cc);
}

TEST_F(Controller, VelocityIsTheActualDisplacementOverTheStep) {
    player({0, kStandY, 0});
    walk({4, 0, 0}, 25);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(near(cc->velocity(), {4, 0, 0}, 1e-2f)) << "the downward push is stopped by the floor";
    EXPECT_NEAR(position().x, 2.0f, 1e-2f);
    for (CollisionFlags f : flags)
        EXPECT_EQ(f, CollisionFlags::Below);
}

TEST_F(Controller, SlidesAlongAWallWithSidesFlaggedAndZeroVelocityIntoIt) {
    staticBox("Wall", {0, 2, 2}, {10, 4, 0.5f});
    player({0, kStandY, 0});
    walk({0, 0, 5}, 30);
    // The wall is 0.5 m deep and centred on z = 2, so its face is at 1.75. Taking off the 0.5 m
    // radius and the skin leaves 1.17, although the walk asked for 3 m.
    EXPECT_NEAR(position().z, 1.75f - 0.5f - 0.08f, 5e-3f);
    EXPECT_EQ(flags.back(), CollisionFlags::Sides | CollisionFlags::Below);
    EXPECT_TRUE(near(cc->velocity(), {0, 0, 0}, 1e-2f));
    // Only the x part survives: 20 steps at 3 m/s ask for 1.2 m, so the check below has 0.2 m of
    // slack.
    walk({3, 0, 3}, 20);
    EXPECT_GT(position().x, 1.0f) << "slides along the wall";
    bool wallHit = false;
    for (const ControllerColliderHit& h : listener->hits)
        wallHit = wallHit || (h.gameObject->name() == "Wall" && near(h.normal, {0, 0, -1}, 1e-3f) &&
                              std::abs(glm::length(h.moveDirection) - 1.0f) < 1e-4f);
    EXPECT_TRUE(wallHit);
}

// A stepHeight above zero selects the ledge, and slopeDegrees is then ignored; zero selects the
// ramp.
struct Ground {
    const char* name;
    float stepHeight;   // a ledge of this height, or
    float slopeDegrees; // a ramp of this angle
    bool climbs;
};

class ControllerGround : public Controller, public ::testing::WithParamInterface<Ground> {};

TEST_P(ControllerGround, StepsAndSlopesWithinTheLimitsAreClimbed) {
    const Ground& g = GetParam();
    if (g.stepHeight > 0) {
        staticBox("Ledge", {0, g.stepHeight * 0.5f, 7}, {10, g.stepHeight, 10});
    } else {
        const float a = g.slopeDegrees * math::kDeg2Rad;
        // The centre lies 5 m up the slope and 0.25 m under its surface, measured from y = 0, z =
        // 2, so the top face starts at floor level there. At 30 degrees this gives y = 2.28 and z
        // = 6.46.
        GameObject& ramp = staticBox(
            "Ramp", {0, 5 * std::sin(a) - 0.25f * std::cos(a), 2 + 5 * std::cos(a) + 0.25f * std::sin(a)},
            {6, 0.5f, 10});
        // A negative angle about x lifts the +z end, which the player walks towards.
        ramp.transform().setRotation(math::angleAxis(-g.slopeDegrees, {1, 0, 0}));
    }
    player({0, kStandY, 0});
    walk({0, 0, 3}, 100);
    if (g.climbs) {
        // A ledge must be climbed to its full height, a ramp by at least 1 m: the 0.25 step gives
        // a bound of 1.32, a ramp 2.07.
        EXPECT_GT(position().y, kStandY + std::min(g.stepHeight > 0 ? g.stepHeight : 1.0f, 1.0f) - 1e-2f)
            << g.name;
        EXPECT_TRUE(cc->isGrounded()) << g.name;
    } else {
        EXPECT_NEAR(position().y, kStandY, 0.35f) << g.name;
        EXPECT_LT(position().z, 3.0f) << g.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, ControllerGround,
                         ::testing::Values(Ground{"step", 0.25f, 0, true},
                                           Ground{"tall_step", 0.4f, 0, false},
                                           Ground{"slope_30", 0, 30, true}, Ground{"slope_44", 0, 44, true},
                                           Ground{"slope_55", 0, 55, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, SlopeLimitAndStepOffsetAreFields) {
    const float a = 55 * math::kDeg2Rad;
    GameObject& ramp = staticBox(
        "Ramp", {0, 5 * std::sin(a) - 0.25f * std::cos(a), 2 + 5 * std::cos(a) + 0.25f * std::sin(a)},
        {6, 0.5f, 10});
    ramp.transform().setRotation(math::angleAxis(-55, {1, 0, 0}));
    // The slope_55 case is refused with the default limit, so climbing the same ramp here depends
    // on this field.
    player({0, kStandY, 0}).slopeLimit = 60;
    walk({0, 0, 3}, 100);
    EXPECT_GT(position().y, kStandY + 1.0f);
}

TEST_F(Controller, SettingThePositionTeleports) {
    player({0, kStandY, 0});
    walk({1, 0, 0}, 5);
    cc->transform().setPosition({10, kStandY, 10});
    runFrames(5);
    // The walker is still running, so five more steps at 1 m/s add 0.1 m to the new x.
    EXPECT_NEAR(position().x, 10.1f, 1e-2f);
    EXPECT_NEAR(position().z, 10.0f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({10.1f, kStandY, 5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, cc) << "its capsule is there for casts";
}

TEST_F(Controller, RidesAMovingParentAndItsVelocityIgnoresTheParent) {
    GameObject& lift = staticBox("Lift", {0, 0.25f, 0}, {4, 0.5f, 4});
    player({0, 0.5f + kStandY, 0});
    cc->transform().setParent(&lift.transform());
    // 0.02 m a step is 1 m/s, so 100 steps raise the lift by 2 m: its centre from 0.25 to 2.25 and
    // its top from 0.5 to 2.5.
    everyStep([&] { lift.transform().translate({0, 0.02f, 0}); });
    walk({0, 0, 0}, 100);
    EXPECT_NEAR(lift.transform().position().y, 2.25f, 1e-3f);
    EXPECT_NEAR(position().y, 2.5f + kStandY, 0.02f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(near(cc->velocity(), {0, 0, 0}, 1e-2f));
}

TEST_F(Controller, DoesNotPushBodiesButTheHitCallbackCan) {
    GameObject& c = cube("Crate", {0, 0.5f, 2});
    player({0, kStandY, 0});
    // The walk asks for 1.8 m, but only 0.92 m is free before the capsule's skin reaches the
    // crate.
    walk({0, 0, 3}, 30);
    EXPECT_NEAR(c.transform().position().z, 2.0f, 1e-3f) << "the controller alone leaves the crate";
    ASSERT_FALSE(listener->hits.empty());
    bool crateHit = false;
    for (const ControllerColliderHit& h : listener->hits)
        crateHit = crateHit || h.rigidbody == c.getComponent<RigidBody>();
    EXPECT_TRUE(crateHit);
    // The game pushes bodies it walks into with an impulse from the hit.
    Listener* l = listener;
    everyStep([l] {
        // Hits on static colliders such as the floor have a null rigidbody and are skipped.
        for (const ControllerColliderHit& h : l->hits)
            if (h.rigidbody)
                h.rigidbody->addForceAtPosition(Vector3(0, 0, 3) * 0.1f, h.point, ForceMode::Impulse);
        // Emptied on each step so that one hit gives one impulse; otherwise old hits would push
        // the crate again on later steps.
        l->hits.clear();
    });
    runFrames(30);
    EXPECT_GT(c.transform().position().z, 2.2f);
}

TEST_F(Controller, ADisabledControllerDoesNotMove) {
    player({0, kStandY, 0});
    cc->setEnabled(false);
    EXPECT_EQ(cc->move({1, 0, 0}), CollisionFlags::None);
    EXPECT_NEAR(position().x, 0.0f, 1e-6f);
}

} // namespace
} // namespace physics_test
