// A warm physics step allocates nothing: resting and sleeping bodies, trigger volumes that stay
// overlapped, and a character controller walking under gravity. This executable counts every operator new.
#include "AllocationCounter.h"
#include "PhysicsFixture.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

using namespace engine;

namespace physics_test {

/// Counts the callbacks it hears without allocating, so the counted frames include delivery.
class CallbackCounter : public Component {
    GW_REFLECT(CallbackCounter);
    int stays = 0;
    int hits = 0;

    void onTriggerStay(Collider&) override { ++stays; }
    void onControllerColliderHit(const ControllerColliderHit&) override { ++hits; }
};

GW_DEFINE_TYPE(CallbackCounter)
void CallbackCounter::reflect(TypeBuilder<CallbackCounter>& b) {
    b.field("stays", &CallbackCounter::stays);
}

/// Walks its controller along +x at 2 m/s, falling under gravity until grounded, every fixed update.
class GravityWalker : public Component {
    GW_REFLECT(GravityWalker);
    float verticalSpeed = 0.0f;

protected:
    void fixedUpdate() override {
        auto* cc = gameObject().getComponent<CharacterController>();
        const float dt = Time::deltaTime();
        // At a step of 0.02 s the fall gains 9.81 * 0.02 = 0.196 m/s per step. Once grounded, the
        // speed is held at -2 instead of 0, so each move still presses 0.04 m into the floor and
        // meets it again; with 0 there would be no downward motion to produce a hit.
        verticalSpeed = cc->isGrounded() ? -2.0f : verticalSpeed - 9.81f * dt;
        cc->move(Vector3(2.0f, verticalSpeed, 0.0f) * dt);
    }
};

GW_DEFINE_TYPE(GravityWalker)
void GravityWalker::reflect(TypeBuilder<GravityWalker>& b) {
    b.field("verticalSpeed", &GravityWalker::verticalSpeed);
}

namespace {

constexpr int kWarmFrames = 30;
constexpr int kCountedFrames = 20;

class Allocations : public PhysicsFixture {
protected:
    void warmUp() { runFrames(kWarmFrames, 0.02f); }
    /// What the next frames allocate.
    std::size_t countedFrames() {
        // The counter is a running total for the whole program, so only the difference counts, and
        // scene setup stays out of it. Anything else that allocates between the two readings, test
        // components included, would be counted too.
        const std::size_t before = testing_support::allocationCount();
        runFrames(kCountedFrames, 0.02f);
        return testing_support::allocationCount() - before;
    }
};

class RestingCube : public Allocations, public ::testing::WithParamInterface<bool> {};

TEST_P(RestingCube, AllocatesNothingOnceWarm) {
    const bool asleep = GetParam();
    floor();
    GameObject& cube = this->cube("Cube", {0, 0.5f, 0});
    auto* body = cube.getComponent<RigidBody>();
    runFrames(1);
    // Put to sleep before the warm-up, so that warm and counted frames run in the same state.
    if (asleep) body->sleep();
    warmUp();
    EXPECT_EQ(countedFrames(), 0u);
    // Guards the measurement itself: if the awake cube dozed off within its 51 frames, both
    // parameters would measure a sleeping body.
    EXPECT_EQ(body->isSleeping(), asleep);
    EXPECT_NEAR(cube.transform().position().y, 0.5f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(AwakeAndAsleep, RestingCube, ::testing::Bool());

TEST_F(Allocations, KinematicTriggerOverlappingAStaticWall) {
    GameObject& wall = staticBox("Wall", {0, 1, 0}, {4, 2, 0.5f});
    // The wall spans z -0.25 to 0.25 and the volume 0 to 1, and nothing moves either, so they
    // overlap by 0.25 from the first frame to the last.
    GameObject& volume = staticBox("Volume", {0, 1, 0.5f}, {1, 1, 1}, true);
    volume.addComponent<RigidBody>()->isKinematic = true;
    auto* volumeHears = volume.addComponent<CallbackCounter>();
    auto* wallHears = wall.addComponent<CallbackCounter>();
    warmUp();
    EXPECT_EQ(countedFrames(), 0u);
    // One stay per frame from the very first, 30 + 20 = 50, which also shows that callbacks were
    // delivered during the counted frames.
    EXPECT_EQ(volumeHears->stays, kWarmFrames + kCountedFrames);
    EXPECT_EQ(wallHears->stays, kWarmFrames + kCountedFrames);
}

TEST_F(Allocations, CharacterControllerWalkingWithGravity) {
    floor();
    GameObject& player = object("Player", {0, 1.5f, 0});
    auto* cc = player.addComponent<CharacterController>();
    auto* hears = player.addComponent<CallbackCounter>();
    player.addComponent<GravityWalker>();
    warmUp();
    // Landing has to be over by now, or the hit count below would include moves through the air.
    ASSERT_TRUE(cc->isGrounded());
    const int hitsBefore = hears->hits;
    const float xBefore = player.transform().position().x;
    EXPECT_EQ(countedFrames(), 0u);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_EQ(hears->hits - hitsBefore, kCountedFrames) << "one floor hit per grounded move";
    EXPECT_NEAR(player.transform().position().x - xBefore, 2.0f * 0.02f * kCountedFrames, 1e-3f);
}

} // namespace
} // namespace physics_test
