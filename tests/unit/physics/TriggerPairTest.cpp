// Trigger pairs tracked by the scene itself: enter, stay every step, leave; filtering by body kind and layer.
#include "PhysicsTestScene.h"

#include "engine/physics/detail/PairTracker.h"

namespace engine::detail {
namespace {

using Events = std::vector<TriggerEvent>;

TEST(PairTracker, EnterStayLeaveAndForget) {
    PairTracker t;
    // Unsorted, with one pair given twice and one with its ids reversed. The tracker has to report
    // each pair once and in order, and key(3, 1) must equal key(1, 3).
    std::vector<std::uint64_t> now = {PairTracker::key(3, 1), PairTracker::key(1, 2), PairTracker::key(1, 2)};
    t.update(now);
    EXPECT_EQ(t.entered(), (std::vector<std::uint64_t>{PairTracker::key(1, 2), PairTracker::key(1, 3)}));
    EXPECT_TRUE(t.left().empty());
    // (1,3) is in both updates, so it is neither entered nor left; (1,2) is missing now and counts
    // as left.
    now = {PairTracker::key(1, 3), PairTracker::key(2, 5)};
    t.update(now);
    EXPECT_EQ(t.entered(), (std::vector<std::uint64_t>{PairTracker::key(2, 5)}));
    EXPECT_EQ(t.left(), (std::vector<std::uint64_t>{PairTracker::key(1, 2)}));
    // Forgetting an id drops its pairs from the current set and from the pending entered list, so
    // (2,5) disappears from both.
    t.forget(5);
    EXPECT_EQ(t.current(), (std::vector<std::uint64_t>{PairTracker::key(1, 3)}));
    EXPECT_TRUE(t.entered().empty());
}

/// Steps until `steps` have passed, keeping each step's events.
std::vector<Events> record(PhysicsScene& s, int steps) {
    std::vector<Events> out;
    for (int i = 0; i < steps; ++i) {
        s.step(0.02f);
        // Copied at every step, because the scene's list holds the events of the latest step and
        // the next step replaces it.
        out.push_back(s.triggerEvents());
    }
    return out;
}

/// First step index with an event of this phase and pair, or -1.
int firstStep(const std::vector<Events>& log, TriggerEvent e) {
    for (std::size_t i = 0; i < log.size(); ++i)
        for (const TriggerEvent& x : log[i])
            if (x == e) return static_cast<int>(i);
    return -1;
}
// Counts repeats, which firstStep() cannot show. Tests also pass a log of a single step to check
// that step alone.
int count(const std::vector<Events>& log, TriggerEvent e) {
    int n = 0;
    for (const Events& step : log)
        for (const TriggerEvent& x : step)
            n += x == e;
    return n;
}

TEST(TriggerPairs, BodyFallingThroughAVolumeEntersStaysEveryStepAndLeavesOnce) {
    PhysicsScene s;
    const PhysicsId volume = addStatic(s, box({1, 0.5f, 1}), {0, 0, 0}, 0, true);
    const BodyRef ball = addBody(s, sphere(0.25f), {0, 2, 0});
    // 60 steps are 1.2 s. The ball overlaps the volume while its centre is between y 0.75 and
    // -0.75, which a fall from 2 at about 9.81 m/s² reaches after roughly 0.5 s and leaves after
    // roughly 0.75 s, so both events are in the log.
    const auto log = record(s, 60);
    // The volume was added before the ball and so comes first in the pair; the reversed pair would
    // match nothing.
    const int enter = firstStep(log, {TriggerPhase::Enter, volume, ball.collider});
    const int exit = firstStep(log, {TriggerPhase::Exit, volume, ball.collider});
    // Above zero, because the ball starts clear of the volume and the first step must be silent.
    ASSERT_GT(enter, 0);
    ASSERT_GT(exit, enter);
    EXPECT_EQ(count(log, {TriggerPhase::Enter, volume, ball.collider}), 1);
    EXPECT_EQ(count(log, {TriggerPhase::Exit, volume, ball.collider}), 1);
    // Stay on every step from the enter step up to the one before the leave, and only then.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(count({log[static_cast<std::size_t>(i)]}, {TriggerPhase::Stay, volume, ball.collider}),
                  (i >= enter && i < exit) ? 1 : 0)
            << "step " << i;
    // The ball's centre is 0.25 above the top of the volume (0.5) when it begins to overlap.
    EXPECT_EQ(log[static_cast<std::size_t>(enter)].front().phase, TriggerPhase::Enter)
        << "enter comes before stay";
}

TEST(TriggerPairs, StaticVolumeIgnoresStaticCollidersAndKinematicVolumeSeesThem) {
    PhysicsScene s;
    const PhysicsId wall = addStatic(s, box({1, 1, 1}), {0, 0, 0});
    // Reaches from z 0.5 to 1.5 and so overlaps the wall, which ends at z = 1. The missing event
    // is therefore due to both being static, not to a gap between them.
    const PhysicsId staticVolume = addStatic(s, box({0.5f, 0.5f, 0.5f}), {0, 0, 1}, 0, true);
    const BodyRef kinematicVolume =
        addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 0, -1}, BodyMotion::Kinematic, 0, true);
    s.step(0.02f);
    // The wall comes first although it is not the trigger: a pair is ordered by id, not by role.
    EXPECT_EQ(s.triggerEvents(), (Events{{TriggerPhase::Enter, wall, kinematicVolume.collider},
                                         {TriggerPhase::Stay, wall, kinematicVolume.collider}}));
    (void)staticVolume;
}

TEST(TriggerPairs, TwoVolumesAtOnceAndABodyWithTwoColliders) {
    PhysicsScene s;
    const PhysicsId left = addStatic(s, box({1, 1, 1}), {-0.6f, 0, 0}, 0, true);
    const PhysicsId right = addStatic(s, box({1, 1, 1}), {0.6f, 0, 0}, 0, true);
    BodyDesc bd;
    bd.useGravity = false;
    bd.pose = at({0, 5, 0});
    const PhysicsId body = s.addBody(bd);
    ColliderDesc a;
    a.body = body;
    a.shape = sphere(0.2f);
    a.pose = at({-0.3f, 0, 0});
    const PhysicsId partA = s.addCollider(a);
    // Copies the body and shape of the first part; just the offset differs.
    ColliderDesc b = a;
    b.pose = at({0.3f, 0, 0});
    const PhysicsId partB = s.addCollider(b);
    // A step well above the volumes first, so that the enters below can come only from the
    // teleport.
    s.step(0.02f);
    EXPECT_TRUE(s.triggerEvents().empty());
    // The left volume covers x -1.6 to 0.4 and the right one -0.4 to 1.6. Parts of radius 0.2 at x
    // -0.3 and 0.3 touch both.
    s.setBodyPose(body, at({0, 0, 0}));
    s.step(0.02f);
    // Both parts are inside both volumes: four pairs, enters first, then stays, each in id order.
    const Events expected = {{TriggerPhase::Enter, left, partA},  {TriggerPhase::Enter, left, partB},
                             {TriggerPhase::Enter, right, partA}, {TriggerPhase::Enter, right, partB},
                             {TriggerPhase::Stay, left, partA},   {TriggerPhase::Stay, left, partB},
                             {TriggerPhase::Stay, right, partA},  {TriggerPhase::Stay, right, partB}};
    EXPECT_EQ(s.triggerEvents(), expected);
    // Parts at x 1.0 and 1.6: past the left volume's edge (0.4), still in the right one.
    s.setBodyPose(body, at({1.3f, 0, 0}));
    s.step(0.02f);
    // Exits are listed before stays, even when they come from different volumes.
    const Events leaving = {{TriggerPhase::Exit, left, partA},
                            {TriggerPhase::Exit, left, partB},
                            {TriggerPhase::Stay, right, partA},
                            {TriggerPhase::Stay, right, partB}};
    EXPECT_EQ(s.triggerEvents(), leaving);
}

TEST(TriggerPairs, IgnoredLayersPassThroughWithoutEventsAndALayerChangeLeaves) {
    PhysicsScene s;
    LayerMatrix m = allLayersTouch();
    // The bit is cleared in both rows so that the matrix stays symmetric, whichever layer is
    // looked up first.
    m[8] &= ~(1u << 12);
    m[12] &= ~(1u << 8);
    s.setLayerMatrix(m);
    const PhysicsId floor = addFloor(s, 8);
    const PhysicsId volume = addStatic(s, box({1, 1, 1}), {0, 3, 0}, 8, true);
    const BodyRef crossing = addBody(s, sphere(0.25f), {0, 6, 0}, BodyMotion::Dynamic, 12);
    // At x = 4 it falls beside the volume, which ends at x = 1, and comes to rest on the floor
    // with its centre one radius up. This shows the floor is solid for other layers.
    const BodyRef normal = addBody(s, sphere(0.25f), {4, 6, 0}, BodyMotion::Dynamic, 0);
    const auto log = record(s, 120);
    EXPECT_LT(s.bodyPose(crossing.body).position.y, -5.0f) << "fell through the floor it ignores";
    EXPECT_NEAR(s.bodyPose(normal.body).position.y, 0.25f, 0.02f);
    for (const Events& step : log)
        for (const TriggerEvent& e : step)
            EXPECT_NE(e.b, crossing.collider) << e;

    // A body inside a volume moved to a layer that ignores it leaves at the next step.
    const BodyRef inside = addBody(s, sphere(0.25f), {0, 3, 0}, BodyMotion::Kinematic, 0);
    s.step(0.02f);
    ASSERT_EQ(count({s.triggerEvents()}, {TriggerPhase::Enter, volume, inside.collider}), 1);
    // The body does not move: the layer filter alone ends the pair, and the next step reports an
    // exit with no stay beside it.
    s.setColliderLayer(inside.collider, 12);
    s.step(0.02f);
    EXPECT_EQ(s.triggerEvents(), (Events{{TriggerPhase::Exit, volume, inside.collider}}));
    (void)floor;
}

TEST(TriggerPairs, RemovingAColliderInsideSendsNoLeave) {
    PhysicsScene s;
    const PhysicsId volume = addStatic(s, box({1, 1, 1}), {0, 0, 0}, 0, true);
    const BodyRef a = addBody(s, sphere(0.25f), {0, 0, 0}, BodyMotion::Kinematic);
    s.step(0.02f);
    // The first step of an overlap reports both an enter and a stay.
    ASSERT_EQ(s.triggerEvents().size(), 2u);
    s.removeCollider(a.collider);
    EXPECT_TRUE(s.triggerEvents().empty()) << "events of a removed collider are dropped";
    // The pair has to be forgotten together with the collider. Otherwise this step would find it
    // missing and report an exit for an id that no longer exists.
    s.step(0.02f);
    EXPECT_TRUE(s.triggerEvents().empty());
    (void)volume;
}

TEST(TriggerPairs, SleepingBodyKeepsStaying) {
    PhysicsScene s;
    addFloor(s);
    const PhysicsId plate = addStatic(s, box({1, 0.1f, 1}), {0, 0.05f, 0}, 0, true);
    // The cube starts 0.01 above its resting height of 0.25. At rest its bottom is at y = 0,
    // inside the plate, which reaches up to 0.15.
    const BodyRef cube = addBody(s, box({0.25f, 0.25f, 0.25f}), {0, 0.26f, 0});
    // Four seconds, enough for the cube to settle and fall asleep.
    run(s, 200);
    ASSERT_TRUE(s.isSleeping(cube.body));
    // A sleeping body still has to be paired at each step; if it were skipped, the plate would
    // report an exit here.
    s.step(0.02f);
    EXPECT_EQ(s.triggerEvents(), (Events{{TriggerPhase::Stay, plate, cube.collider}}));
}

} // namespace
} // namespace engine::detail
