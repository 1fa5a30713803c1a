// Ray and sphere casts: nearest hit, masks, the trigger switch, start-inside rules, moved colliders.
#include "PhysicsTestScene.h"

namespace engine::detail {
namespace {

class Queries : public ::testing::Test {
protected:
    // A half depth of 0.25 puts the front faces at z = 1.75, 3.75 and 5.75, which are the
    // distances expected of rays from the origin.
    void SetUp() override {
        // Along +z from the origin: a trigger at 2, a box on layer 5 at 4, a wall on layer 0 at 6.
        trigger = addStatic(s, box({1, 1, 0.25f}), {0, 0, 2}, 0, true);
        layer5 = addStatic(s, box({1, 1, 0.25f}), {0, 0, 4}, 5);
        wall = addStatic(s, box({3, 3, 0.25f}), {0, 0, 6}, 0);
    }
    PhysicsScene s;
    PhysicsId trigger = kNoId, layer5 = kNoId, wall = kNoId;
};

struct RayCase {
    const char* name;
    std::uint32_t mask;
    bool hitTriggers;
    int expected; // 0 trigger, 1 layer5, 2 wall, -1 none
    float distance;
};

class RayMasks : public Queries, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayMasks, NearestHitPassingTheFilter) {
    const RayCase& c = GetParam();
    // RayCase::expected indexes this array, so the order here must match the numbering given
    // there.
    const PhysicsId ids[] = {trigger, layer5, wall};
    const auto hit = s.raycast({0, 0, 0}, {0, 0, 1}, 10.0f, {c.mask, c.hitTriggers});
    // Handled before the lookup below, since -1 is no valid index; distance is unused in such a
    // case.
    if (c.expected < 0) {
        EXPECT_FALSE(hit) << c.name;
        return;
    }
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->collider, ids[c.expected]) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    EXPECT_TRUE(near(hit->point, {0, 0, c.distance}, 1e-3f)) << c.name;
    EXPECT_TRUE(near(hit->normal, {0, 0, -1}, 1e-3f)) << c.name;
}

// Bit n of the mask admits layer n. The trigger shares layer 0 with the wall, so "without layer 5"
// reaches the wall only because triggers are off too, while "only layer 5" shows the mask dropping
// the trigger even though triggers are on.
INSTANTIATE_TEST_SUITE_P(PhysicsScene, RayMasks,
                         ::testing::Values(RayCase{"all", ~0u, true, 0, 1.75f},
                                           RayCase{"ignoring triggers", ~0u, false, 1, 3.75f},
                                           RayCase{"without layer 5", ~(1u << 5), false, 2, 5.75f},
                                           RayCase{"only layer 5", 1u << 5, true, 1, 3.75f},
                                           RayCase{"nothing", 0u, true, -1, 0}));

// 1.7 ends just before the trigger's face at 1.75 and 1.8 just past it. The default filter has to
// admit triggers and layer 5, or raycastAll would return fewer than three hits.
TEST_F(Queries, MaxDistanceStopsShortAndRaycastAllSortsByDistance) {
    EXPECT_FALSE(s.raycast({0, 0, 0}, {0, 0, 1}, 1.7f, {}));
    EXPECT_TRUE(s.raycast({0, 0, 0}, {0, 0, 2}, 1.8f, {})) << "the direction need not be unit length";
    const auto all = s.raycastAll({0, 0, 0}, {0, 0, 1}, 10.0f, {});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, trigger);
    EXPECT_EQ(all[1].collider, layer5);
    EXPECT_EQ(all[2].collider, wall);
}

TEST_F(Queries, RaysMissTheColliderTheyStartInside) {
    // The ray starts in the middle of the layer-5 box, which spans z 3.75 to 4.25. Its far side
    // must not count either, so the next hit is the wall at 5.75 - 4 = 1.75.
    const auto hit = s.raycast({0, 0, 4}, {0, 0, 1}, 10.0f, {~0u, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    EXPECT_NEAR(hit->distance, 1.75f, 1e-3f);
}

TEST_F(Queries, SphereCastReportsTravelAndSurfaceNormalAndSkipsStartOverlaps) {
    auto hit = s.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10.0f, {~0u, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, layer5);
    // Distance is how far the centre travels: it stops at 3.75 - 0.5 = 3.25. The hit point lies on
    // the box's face, one radius further on.
    EXPECT_NEAR(hit->distance, 3.25f, 2e-3f);
    EXPECT_NEAR(hit->point.z, 3.75f, 2e-3f);
    EXPECT_TRUE(near(hit->normal, {0, 0, -1}, 1e-3f));
    // Starting overlapping the layer-5 box: it is not hit, the wall behind is.
    hit = s.sphereCast({0, 0, 3.5f}, 0.5f, {0, 0, 1}, 10.0f, {~0u, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    // The centre goes from 3.5 to 5.75 - 0.5 = 5.25.
    EXPECT_NEAR(hit->distance, 1.75f, 2e-3f);
    // Downwards onto a floor, like the player's ground probe.
    PhysicsScene floorScene;
    const PhysicsId floor = addFloor(floorScene);
    hit = floorScene.sphereCast({0, 1.08f, 0}, 0.5f, {0, -1, 0}, 1.0f, {~0u, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, floor);
    // The centre stops one radius above the floor's top: 1.08 - 0.5 = 0.58.
    EXPECT_NEAR(hit->distance, 0.58f, 2e-3f);
    EXPECT_TRUE(near(hit->normal, {0, 1, 0}, 1e-3f));
}

TEST_F(Queries, CastsSeeMovedCollidersAndBodiesAtOnce) {
    // The wall's front face is now at z = 0.75, ahead of the trigger at 1.75. No step runs
    // anywhere in this test, so a query that relied on stepping to refresh positions would fail.
    s.setColliderPose(wall, at({0, 0, 1}));
    auto hit = s.raycast({0, 0, 0}, {0, 0, 1}, 10.0f, {});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    const BodyRef b = addBody(s, sphere(0.25f), {0, 5, 0});
    // Moving the body has to carry its collider along. The ball's near side is then at 0.5 - 0.25
    // = 0.25, ahead of the wall and 1.25 from a ray starting at z = -1.
    s.setBodyPose(b.body, at({0, 0, 0.5f}));
    hit = s.raycast({0, 0, -1}, {0, 0, 1}, 10.0f, {});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, b.collider);
    EXPECT_NEAR(hit->distance, 1.25f, 1e-3f);
}

TEST_F(Queries, CompoundBodyReportsTheChildThatWasHitAndItsLayer) {
    BodyDesc bd;
    bd.useGravity = false;
    bd.pose = at({5, 0, 0});
    const PhysicsId body = s.addBody(bd);
    ColliderDesc c;
    c.body = body;
    c.shape = sphere(0.25f);
    c.pose = at({0, 1, 0});
    c.layer = 3;
    // Child poses are relative to the body at x = 5, so the two spheres sit at (5,1,0) and
    // (5,-1,0). One descriptor is reused; body and shape carry over to the second child.
    const PhysicsId upper = s.addCollider(c);
    c.pose = at({0, -1, 0});
    c.layer = 4;
    const PhysicsId lower = s.addCollider(c);
    auto hit = s.raycast({5, 1, -5}, {0, 0, 1}, 10.0f, {});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, upper);
    hit = s.raycast({5, -1, -5}, {0, 0, 1}, 10.0f, {});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, lower);
    EXPECT_FALSE(s.raycast({5, -1, -5}, {0, 0, 1}, 10.0f, {~(1u << 4), true}))
        << "the lower part's layer is masked";
    // The probe covers y 0.7 to 1.1 and the upper sphere starts at 0.75, so they overlap; the
    // lower sphere ends at -0.75.
    EXPECT_EQ(s.overlapSphere({5, 0.9f, 0}, 0.2f, {}), std::vector<PhysicsId>{upper});
}

// A 1 m cube sunk into a wall by a known depth, on layers that touch or not, beside a trigger and a
// second collider of its own body.
TEST(Penetrations, DepthIntoSolidsItsLayerTouchesOnly) {
    PhysicsScene s;
    LayerMatrix m = allLayersTouch();
    m[3] &= ~(1u << 8);
    m[8] &= ~(1u << 3);
    s.setLayerMatrix(m);
    const PhysicsId wall = addStatic(s, box({0.5f, 2, 2}), {0, 0, 0}); // x from -0.5 to 0.5
    const PhysicsId placeable = addStatic(s, box({2, 2, 0.5f}), {0, 0, 3}, 8);
    addStatic(s, box({3, 3, 3}), {0, 0, 0}, 0, true);
    struct Case {
        const char* name;
        Vector3 at;
        int layer;
        float depth; // into the wall; < 0: none
    };
    const Case cases[] = {{"a quarter in", {0.75f, 0, 0}, 0, 0.25f},
                          {"just touching", {1.0f, 0, 0}, 0, -1},
                          {"clear of it", {1.5f, 0, 0}, 0, -1},
                          {"on a layer that passes", {0.75f, 0, 0}, 3, 0.25f}};
    for (const Case& c : cases) {
        const BodyRef cube = addBody(s, box({0.5f, 0.5f, 0.5f}), c.at, BodyMotion::Dynamic, c.layer);
        const auto found = s.penetrations(cube.collider, 0.01f);
        if (c.depth < 0) {
            EXPECT_TRUE(found.empty()) << c.name;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.name;
            EXPECT_EQ(found[0].other, wall) << c.name;
            EXPECT_NEAR(found[0].depth, c.depth, 0.02f) << c.name;
        }
        s.removeCollider(cube.collider);
        s.removeBody(cube.body);
    }
    // A quarter into both walls: the placeable one is found on layer 0 and passed through on layer 3.
    for (int layer : {0, 3}) {
        const BodyRef cube = addBody(s, box({0.5f, 0.5f, 0.5f}), {0, 0, 2.25f}, BodyMotion::Dynamic, layer);
        const auto found = s.penetrations(cube.collider, 0.01f);
        ASSERT_EQ(found.size(), layer == 0 ? 2u : 1u) << "layer " << layer;
        EXPECT_EQ(found.back().other, layer == 0 ? placeable : wall);
        // A deeper threshold leaves the shallow overlap out.
        EXPECT_EQ(s.penetrations(cube.collider, 0.75f).size(), 0u);
        s.removeCollider(cube.collider);
        s.removeBody(cube.body);
    }
    Vector3 lo, hi;
    s.colliderBounds(placeable, lo, hi);
    EXPECT_TRUE(near(lo, {-2, -2, 2.5f}, 0.05f)) << lo.x << " " << lo.y << " " << lo.z;
    EXPECT_TRUE(near(hi, {2, 2, 3.5f}, 0.05f)) << hi.x << " " << hi.y << " " << hi.z;
}

// A box tested where it would stand, turned or not, against a wall (x from -0.5 to 0.5), a trigger and a
// wall on a masked layer: the depth of its deepest corner and the way out.
TEST(BoxPenetrations, TurnedCornersReachInAndPointTheWayOut) {
    PhysicsScene s;
    const PhysicsId wall = addStatic(s, box({0.5f, 2, 2}), {0, 0, 0});
    addStatic(s, box({0.5f, 2, 2}), {0, 0, 0}, 0, true);
    addStatic(s, box({0.5f, 2, 2}), {0, 0, 0}, 6);
    const Vector3 half(0.4f);
    const Quaternion level(1, 0, 0, 0);
    const Quaternion turned = glm::angleAxis(glm::radians(45.0f), Vector3(0, 1, 0));
    const Quaternion tilted = glm::angleAxis(glm::radians(45.0f), Vector3(0, 0, 1)) * turned;
    // How far the turned box reaches along x from its centre.
    auto reach = [&](Quaternion r) {
        float sum = 0.0f;
        for (const Vector3 axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)})
            sum += std::abs((r * axis).x) * half.x;
        return sum;
    };
    struct Case {
        const char* name;
        float x;
        Quaternion rotation;
    };
    const Case cases[] = {
        {"face touching", 0.9f, level},
        {"face a tenth in", 0.8f, level},
        {"turned, clear by its face's distance only", 0.95f, turned},
        {"turned, clear by its corner's", 0.5f + reach(turned) + 0.01f, turned},
        {"tilted and turned", 1.0f, tilted},
    };
    for (const Case& c : cases) {
        const Vector3 at(c.x, 0, 0);
        const float depth = reach(c.rotation) - (c.x - 0.5f);
        const auto found = s.boxPenetrations(at, half, c.rotation, {~(1u << 6), true}, 0.005f);
        if (depth <= 0.005f) {
            EXPECT_TRUE(found.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name << ": the trigger and the masked wall are never met";
        EXPECT_EQ(found[0].other, wall) << c.name;
        // The simulation rounds a box's edges and corners by its 4 cm margin: a corner reaches up to 3 cm
        // less far than a sharp one.
        EXPECT_LE(found[0].depth, depth + 0.005f) << c.name;
        EXPECT_GE(found[0].depth, depth - 0.03f) << c.name;
        EXPECT_TRUE(near(found[0].normal, {1, 0, 0}, 0.02f)) << c.name;
        // Moved out along the normal by the depth, it is clear.
        EXPECT_TRUE(
            s.boxPenetrations(at + found[0].normal * (found[0].depth + 0.005f), half, c.rotation, {}, 0.005f)
                .empty())
            << c.name;
    }
}

} // namespace
} // namespace engine::detail
