// Bodies, contacts, sleeping, continuous detection, forces and determinism on the Bullet scene itself.
#include "PhysicsTestScene.h"

#include <cmath>

namespace engine::detail {
namespace {

TEST(PhysicsScene, CubeComesToRestOnTheFloorAndSleeps) {
    PhysicsScene s;
    addFloor(s);
    const BodyRef cube = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 3, 0});
    // The 2.5 m fall takes about 0.71 s, so after 50 steps of 0.02 s the cube has landed but has
    // not been still long enough to sleep.
    run(s, 50);
    EXPECT_FALSE(s.isSleeping(cube.body)) << "still settling after one second";
    run(s, 200);
    EXPECT_TRUE(near(s.bodyPose(cube.body).position, {0, 0.5f, 0}, 0.02f));
    EXPECT_TRUE(s.isSleeping(cube.body));
    EXPECT_TRUE(s.movedBodies().empty()) << "a sleeping body is not written back";
    s.wakeUp(cube.body);
    EXPECT_FALSE(s.isSleeping(cube.body));
}

TEST(PhysicsScene, FallingBodyFollowsGravityAndCanOptOut) {
    PhysicsScene s;
    const BodyRef falling = addBody(s, sphere(0.5f), {0, 10, 0});
    const BodyRef floating = addBody(s, sphere(0.5f), {5, 10, 0});
    // The description is read, changed and written back whole, so the other settings keep their
    // values.
    BodyDesc d = s.bodyDesc(floating.body);
    d.useGravity = false;
    s.setBodyDesc(floating.body, d);
    run(s, 50);
    // Fifty steps make one second, so the speed equals gravity's value.
    EXPECT_NEAR(s.velocity(falling.body).y, -9.81f, 1e-3f);
    EXPECT_TRUE(near(s.bodyPose(floating.body).position, {5, 10, 0}, 1e-5f));
    // There is no floor in this scene, so the body stays in free flight and one second of the new
    // gravity adds 2 m/s along z.
    s.setGravity({0, 0, 2});
    run(s, 50);
    EXPECT_NEAR(s.velocity(falling.body).z, 2.0f, 1e-3f);
    EXPECT_TRUE(near(s.velocity(floating.body), {0, 0, 0}, 1e-6f));
}

TEST(PhysicsScene, ContactEnterComesOnceWithNormalsPointingAtEachSide) {
    PhysicsScene s;
    const PhysicsId floor = addFloor(s);
    const BodyRef cube = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 2, 0});
    // Summed over all 150 steps: the cube lands and stays in contact, which must not count as a
    // new contact.
    int enters = 0;
    for (int i = 0; i < 150; ++i) {
        s.step(0.02f);
        for (const ContactEvent& e : s.contactEvents()) {
            ++enters;
            ASSERT_EQ(e.a, floor);
            ASSERT_EQ(e.b, cube.collider);
            ASSERT_FALSE(e.points.empty());
            for (const ContactPointInfo& p : e.points) {
                // From the cube (b) towards the floor (a): down.
                EXPECT_TRUE(near(p.normal, {0, -1, 0}, 1e-3f));
                EXPECT_NEAR(p.point.y, 0.0f, 0.1f) << "midway through the first, deepest contact";
            }
            // A drop of 1.5 m ends at about 5.4 m/s downwards, so floor minus cube is about +5.4.
            EXPECT_GT(e.relativeVelocity.y, 4.0f) << "floor minus cube velocity before the impact";
        }
    }
    EXPECT_EQ(enters, 1);
}

TEST(PhysicsScene, DynamicPairsCollideKinematicStaticPairsDoNot) {
    PhysicsScene s;
    addFloor(s);
    const BodyRef kin = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 0.4f, 0}, BodyMotion::Kinematic);
    const BodyRef a = addBody(s, sphere(0.5f), {3, 0.5f, 0});
    const BodyRef b = addBody(s, sphere(0.5f), {3, 2.0f, 0});
    std::vector<std::uint64_t> pairs;
    for (int i = 0; i < 60; ++i) {
        s.step(0.02f);
        // Each pair becomes one 64-bit key with a in the upper half. has() puts the smaller id
        // there, so it relies on events listing the smaller id first, and it asks for exactly one
        // enter per pair.
        for (const ContactEvent& e : s.contactEvents())
            pairs.push_back((std::uint64_t(e.a) << 32) | e.b);
    }
    auto has = [&](PhysicsId x, PhysicsId y) {
        return std::count(pairs.begin(), pairs.end(),
                          (std::uint64_t(std::min(x, y)) << 32) | std::max(x, y)) == 1;
    };
    EXPECT_TRUE(has(a.collider, b.collider)) << "dynamic on dynamic";
    EXPECT_FALSE(has(kin.collider, 1)) << "a kinematic box sunk into the floor reports nothing";
    EXPECT_TRUE(near(s.bodyPose(b.body).position, {3, 1.5f, 0}, 0.05f)) << "b rests on a";
}

TEST(PhysicsScene, KinematicBodyCarriesWhatRestsOnIt) {
    PhysicsScene s;
    const BodyRef lift = addBody(s, box({2, 0.25f, 2}), {0, 0, 0}, BodyMotion::Kinematic);
    const BodyRef cube = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 0.75f, 0});
    run(s, 30);
    for (int i = 1; i <= 50; ++i) {
        // Set before the step, which takes the 0.02 m change over 0.02 s as 1 m/s; after 50 steps
        // lift and cube are 1 m higher.
        s.setBodyPose(lift.body, at({0, 0.02f * i, 0}));
        s.step(0.02f);
    }
    EXPECT_NEAR(s.velocity(lift.body).y, 1.0f, 1e-3f) << "the move is seen as velocity";
    EXPECT_NEAR(s.bodyPose(cube.body).position.y, 1.75f, 0.05f);
}

TEST(PhysicsScene, MovingAStaticColliderWakesWhatSleptOnIt) {
    PhysicsScene s;
    const PhysicsId shelf = addStatic(s, box({1, 0.25f, 1}), {0, 1, 0});
    addFloor(s);
    const BodyRef cube = addBody(s, box({0.25f, 0.25f, 0.25f}), {0, 1.5f, 0});
    // The shelf's top is at 1.25, so the cube rests with its centre at 1.5 until it sleeps.
    run(s, 200);
    ASSERT_TRUE(s.isSleeping(cube.body));
    // A sleeping body is not simulated, so unless this move wakes the cube it would hang at y =
    // 1.5 with nothing under it.
    s.setColliderPose(shelf, at({5, 1, 0}));
    run(s, 60);
    EXPECT_NEAR(s.bodyPose(cube.body).position.y, 0.25f, 0.02f) << "fell to the floor";
}

struct CcdCase {
    const char* name;
    bool continuous;
    float halfSize;
    Vector3 velocity;
    bool stopsBeforeWall;
};

class ContinuousDetection : public ::testing::TestWithParam<CcdCase> {};

TEST_P(ContinuousDetection, FastCubeAgainstThinWall) {
    const CcdCase& c = GetParam();
    PhysicsScene s;
    // The wall fills z from 4.9 to 5.1, the two bounds checked at the end.
    addStatic(s, box({3, 3, 0.1f}), {0, 0, 5});
    // Started so that discrete steps of 0.6 m straddle the wall without ever overlapping it.
    const BodyRef cube = addBody(s, box(Vector3(c.halfSize)), {0, 0, -0.1f});
    BodyDesc d = s.bodyDesc(cube.body);
    d.useGravity = false;
    d.continuous = c.continuous;
    s.setBodyDesc(cube.body, d);
    // At 30 m/s the small cube's centre goes from 4.7 to 5.3 in one step. Its front face is at 4.8
    // before and its rear face at 5.2 after, so both poses clear the wall and the discrete case
    // passes through.
    s.setVelocity(cube.body, c.velocity);
    run(s, 40);
    const float z = s.bodyPose(cube.body).position.z;
    if (c.stopsBeforeWall)
        EXPECT_LT(z, 4.9f) << c.name;
    else
        EXPECT_GT(z, 5.1f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(PhysicsScene, ContinuousDetection,
                         ::testing::Values(CcdCase{"discrete tunnels", false, 0.1f, {0, 0, 30}, false},
                                           CcdCase{"continuous head-on", true, 0.1f, {0, 0, 30}, true},
                                           CcdCase{"continuous big cube", true, 0.5f, {0, 0, 30}, true},
                                           CcdCase{"continuous faster", true, 0.1f, {0, 0, 90}, true},
                                           CcdCase{"continuous slanted", true, 0.1f, {10, 3, 28}, true}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return n;
                         });

struct ForceCase {
    ForceKind kind;
    float mass;
    Vector3 input;
    Vector3 expectedVelocity; // after one step, no gravity
};

class Forces : public ::testing::TestWithParam<ForceCase> {};

TEST_P(Forces, VelocityChangeOverOneStep) {
    const ForceCase& c = GetParam();
    PhysicsScene s;
    const BodyRef b = addBody(s, sphere(0.5f), {0, 0, 0});
    BodyDesc d = s.bodyDesc(b.body);
    d.useGravity = false;
    d.mass = c.mass;
    d.angularDrag = 0.0f;
    s.setBodyDesc(b.body, d);
    s.addForce(b.body, c.input, c.kind);
    s.step(0.02f);
    EXPECT_TRUE(near(s.velocity(b.body), c.expectedVelocity, 1e-4f));
    s.step(0.02f);
    EXPECT_TRUE(near(s.velocity(b.body), c.expectedVelocity, 1e-4f)) << "forces last one step";
}

// Expected speeds for 0.02 s and 2 kg: force 100 * 0.02 / 2 = 1, acceleration 100 * 0.02 = 2,
// impulse 4 / 2 = 2, and a velocity change of 3 is taken unscaled.
INSTANTIATE_TEST_SUITE_P(PhysicsScene, Forces,
                         ::testing::Values(ForceCase{ForceKind::Force, 2.0f, {100, 0, 0}, {1, 0, 0}},
                                           ForceCase{ForceKind::Acceleration, 2.0f, {100, 0, 0}, {2, 0, 0}},
                                           ForceCase{ForceKind::Impulse, 2.0f, {0, 4, 0}, {0, 2, 0}},
                                           ForceCase{ForceKind::VelocityChange, 2.0f, {0, 0, 3}, {0, 0, 3}}));

TEST(PhysicsScene, FrozenAxesDoNotMove) {
    PhysicsScene s;
    const BodyRef b = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 5, 0});
    BodyDesc d = s.bodyDesc(b.body);
    // Gravity stays on, so an unchanged y shows the freeze at work.
    d.freezePosition = kAxisY;
    d.freezeRotation = kAxisX | kAxisY | kAxisZ;
    s.setBodyDesc(b.body, d);
    // Applied off centre, so it would spin the cube if rotation were free. At 1 kg, 10 N s gives
    // 10 m/s, or 5 m in 25 steps.
    s.addForceAtPosition(b.body, {10, 0, 0}, {0, 5.5f, 0.5f}, ForceKind::Impulse);
    run(s, 25);
    const PhysicsPose p = s.bodyPose(b.body);
    EXPECT_FLOAT_EQ(p.position.y, 5.0f);
    EXPECT_NEAR(p.position.x, 5.0f, 0.01f);
    EXPECT_TRUE(math::approx(p.rotation, math::identity()));

    // Freezing a moving body stops it on the frozen axes at once.
    s.setVelocity(b.body, {1, 0, 2});
    d.freezePosition = kAxisX | kAxisY | kAxisZ;
    s.setBodyDesc(b.body, d);
    const Vector3 frozenAt = s.bodyPose(b.body).position;
    run(s, 10);
    EXPECT_TRUE(near(s.bodyPose(b.body).position, frozenAt, 1e-6f));
}

TEST(PhysicsScene, ImpulseAtAPointSpinsAndDragSlows) {
    PhysicsScene s;
    const BodyRef b = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 0, 0});
    BodyDesc d = s.bodyDesc(b.body);
    d.useGravity = false;
    d.drag = 1.0f;
    s.setBodyDesc(b.body, d);
    // The arm along x and the push along z make a torque about y. Impulses act at once, so the
    // spin is read before any step.
    s.addForceAtPosition(b.body, {0, 0, 1}, {0.5f, 0, 0}, ForceKind::Impulse);
    EXPECT_GT(std::abs(s.angularVelocity(b.body).y), 0.5f);
    const float v0 = s.velocity(b.body).z;
    s.step(0.02f);
    // Drag takes the share drag * step from the speed: 1.0 * 0.02 leaves 98 percent.
    EXPECT_NEAR(s.velocity(b.body).z, v0 * (1.0f - 1.0f * 0.02f), 1e-4f);
}

// Rebuilds the same scene from scratch and runs it: every pose must match bit for bit.
std::vector<float> runPile() {
    // A fresh scene per call, so the second run starts with no bodies or contacts from the first.
    PhysicsScene s;
    addFloor(s);
    std::vector<PhysicsId> bodies;
    for (int i = 0; i < 30; ++i) {
        // Centres are 1.1 m apart in height while the shapes are 0.8 m tall, so none overlap at
        // the start; the repeating x and z shifts keep the pile from being a straight column.
        const Vector3 p(0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2));
        bodies.push_back(addBody(s, i % 2 ? sphere(0.4f) : box({0.4f, 0.4f, 0.4f}), p).body);
    }
    run(s, 300);
    std::vector<float> out;
    for (PhysicsId b : bodies) {
        const PhysicsPose p = s.bodyPose(b);
        // Seven floats per body, so 30 bodies give 210; a mismatch at value 15 is the y position
        // of bodies[2].
        out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y,
                               p.rotation.z, p.rotation.w});
    }
    return out;
}

TEST(PhysicsScene, SameSceneTwiceGivesIdenticalPoses) {
    const std::vector<float> first = runPile();
    const std::vector<float> second = runPile();
    // Checked first, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "value " << i;
}

} // namespace
} // namespace engine::detail
