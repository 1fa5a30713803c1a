// Ray and sphere casts through Physics: masks, the default mask, the trigger switch, moved colliders.
#include "PhysicsFixture.h"

#include "engine/scene/Transform.h"

using namespace engine;

namespace physics_test {
namespace {

class Casts : public PhysicsFixture {
protected:
    void SetUp() override {
        // The base class has to prepare the scene before the boxes can be made in it.
        PhysicsFixture::SetUp();
        // Along +z: a trigger at 2, a box on "Ignore Raycast" (2) at 4, a box on layer 9 at 6, a wall at 8.
        trigger = &staticBox("Trigger", {0, 0, 2}, {2, 2, 0.5f}, true);
        ignored = &staticBox("Ignored", {0, 0, 4}, {2, 2, 0.5f}, false, 2);
        nine = &staticBox("Nine", {0, 0, 6}, {2, 2, 0.5f}, false, 9);
        wall = &staticBox("Wall", {0, 0, 8}, {6, 6, 0.5f});
    }
    // Shoots from the origin along +z, through the centre of all four boxes, and names the nearest
    // one that the mask and trigger setting let through.
    std::string firstHit(std::uint32_t mask, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        RaycastHit hit;
        if (!Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, mask, q)) return "none";
        return hit.collider->name();
    }
    // Plain pointers into the test's scene, set again in every SetUp().
    GameObject* trigger = nullptr;
    GameObject* ignored = nullptr;
    GameObject* nine = nullptr;
    GameObject* wall = nullptr;
};

TEST_F(Casts, MasksAndTheTriggerSwitch) {
    struct Case {
        std::uint32_t mask;
        QueryTriggerInteraction q;
        bool globalHitsTriggers;
        const char* expected;
    };
    // Collide and Ignore override the global switch; UseGlobal follows it. The default mask leaves
    // out layer 2 but keeps 9, so with triggers ignored it reaches "Nine", while kAllLayers stops
    // at "Ignored". The trigger and the wall share layer 0, so mask 1 << 0 with Ignore goes on to
    // "Wall".
    const Case cases[] = {
        {Physics::kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, "Trigger"},
        {Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, "Nine"},
        {Physics::kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, "Nine"},
        {Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Collide, false, "Trigger"},
        {Physics::kAllLayers, QueryTriggerInteraction::Ignore, true, "Ignored"},
        {~(1u << 9), QueryTriggerInteraction::Ignore, true, "Ignored"},
        {1u << 9, QueryTriggerInteraction::Collide, true, "Nine"},
        {1u << 0, QueryTriggerInteraction::Ignore, true, "Wall"},
        {1u << 5, QueryTriggerInteraction::Collide, true, "none"},
    };
    for (const Case& c : cases) {
        // A global setting, so each row sets its own value and does not inherit the previous one.
        Physics::setQueriesHitTriggers(c.globalHitsTriggers);
        EXPECT_EQ(firstHit(c.mask, c.q), c.expected)
            << "mask " << c.mask << " query " << static_cast<int>(c.q) << " global " << c.globalHitsTriggers;
    }
}

TEST_F(Casts, HitCarriesPointNormalDistanceColliderBodyAndTransform) {
    GameObject& b = ball("Ball", {0, 0, 1}, 0.25f);
    b.getComponent<RigidBody>()->useGravity = false;
    RaycastHit hit;
    // No frame has run yet, so the query itself must know about colliders that were just added.
    ASSERT_TRUE(Physics::raycast({0, 0, -2}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.collider, b.getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, b.getComponent<RigidBody>());
    EXPECT_EQ(hit.transform, &b.transform());
    // The ball's near surface is at 1 - 0.25 = 0.75, which is 2.75 from the start at -2. The 2.7
    // limit below falls just short of it.
    EXPECT_NEAR(hit.distance, 2.75f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 0.75f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(Physics::raycast({0, 0, -2}, {0, 0, 1}, 2.7f)) << "beyond the maximum distance";
    const auto all = Physics::raycastAll({0, 0, -2}, {0, 0, 1}, 100.0f, Physics::kAllLayers);
    // The ball and the four boxes; the trigger counts too. The results run from the nearest at the
    // front to the farthest at the back.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().collider->name(), "Ball");
    EXPECT_EQ(all.back().collider->name(), "Wall");
}

TEST_F(Casts, CastsSeeTransformsMovedSinceTheLastStep) {
    runFrames(1);
    wall->transform().setPosition({0, 0, 1});
    // The wall now stands at 1, before the trigger at 2. No step has run since the move, so the
    // query must read the new transform.
    EXPECT_EQ(firstHit(Physics::kAllLayers), "Wall");
    wall->setLayer(9);
    // The wall's new layer is masked out, so the ray passes through it to the trigger behind.
    EXPECT_EQ(firstHit(~(1u << 9)), "Trigger");
}

TEST_F(Casts, SphereCastLikeTheGroundProbeIgnoringTheCastersOwnCapsule) {
    floor();
    GameObject& player = object("Player", {0, 1.08f, -10});
    player.addComponent<CharacterController>();
    RaycastHit hit;
    // The mask admits every layer, so it is not the mask that hides the capsule around the
    // starting point.
    ASSERT_TRUE(Physics::sphereCast(player.transform().position(), 0.5f, {0, -1, 0}, hit, 1.0f,
                                    Physics::kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->name(), "Floor");
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // The sphere touches the floor at y = 0 when its centre is at 0.5, so it travels 1.08 - 0.5 =
    // 0.58.
    EXPECT_NEAR(hit.distance, 0.58f, 2e-3f);
    // A ray from inside the capsule (the camera) misses it too.
    ASSERT_TRUE(Physics::raycast(player.transform().position() + Vector3(0, 0.6f, 0), {0, 0, 1}, hit));
    // The ray runs at y = 1.68, above the three smaller boxes, whose tops are at 1, and into the
    // wall, which reaches 3.
    EXPECT_EQ(hit.collider->name(), "Wall");
    const std::vector<Collider*> around = Physics::overlapSphere({0, 0.5f, 6}, 0.1f);
    // The sphere's lowest point is at 0.4, so it does not touch the floor and finds one collider.
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0]->name(), "Nine");
}

} // namespace
} // namespace physics_test
