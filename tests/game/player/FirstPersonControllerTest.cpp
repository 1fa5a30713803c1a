#include "PlayerFixture.h"

#include "engine/audio/AudioDevice.h"

#include <cmath>

using engine::Vector3;
using player_test::PlayerFixture;

namespace {

constexpr float kStep = 0.02f;

class FirstPersonControllerTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        floor();
        makePlayer();
        runFrames(10, kStep); // settle onto the floor
        engine::AudioDevice::drainStartedClips();
    }
    /// Horizontal distance covered by one more frame of one physics step.
    float stepDistance() {
        Vector3 before = feet();
        runFrames(1, kStep);
        Vector3 d = feet() - before;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    int footsteps() {
        int n = 0;
        for (const std::string& c : engine::AudioDevice::drainStartedClips())
            n += c == "footstep";
        return n;
    }
};

TEST_F(FirstPersonControllerTest, SpeedRisesAt34PerSecondToTheTopSpeedAndFallsAt21ToRest) {
    ASSERT_TRUE(cc->isGrounded());
    stick({0, 0, 1});
    for (int k = 1; k <= 16; ++k) {
        float d = stepDistance();
        float expected = std::min(34.0f * kStep * k, 10.0f);
        EXPECT_NEAR(fpc->currentSpeed(), expected, 1e-4f) << "step " << k;
        EXPECT_NEAR(d, expected * kStep, 2e-3f) << "step " << k;
    }
    // Released: the character coasts on along its last direction for 10 / 21 s.
    stick({0, 0, 0});
    Vector3 start = feet();
    for (int k = 1; k <= 23; ++k)
        runFrames(1, kStep);
    EXPECT_NEAR(fpc->currentSpeed(), 10.0f - 21.0f * kStep * 23, 1e-3f);
    EXPECT_GT(feet().z - start.z, 2.0f);
    runFrames(1, kStep);
    EXPECT_EQ(fpc->currentSpeed(), 0.0f);
    EXPECT_NEAR(stepDistance(), 0.0f, 1e-4f);
}

TEST_F(FirstPersonControllerTest, ANewDirectionDuringTheCoastKeepsTheCurrentSpeed) {
    stick({0, 0, 1});
    runFrames(20, kStep);
    stick({0, 0, 0});
    runFrames(5, kStep);
    float coasting = fpc->currentSpeed();
    stick({1, 0, 0});
    runFrames(1, kStep);
    EXPECT_NEAR(fpc->currentSpeed(), std::min(coasting + 34.0f * kStep, 10.0f), 1e-4f);
}

TEST_F(FirstPersonControllerTest, AHalfTiltMovesAtTheSameEasedSpeedAsAFullOne) {
    stick({0, 0, 0.5f});
    runFrames(20, kStep);
    float half = stepDistance();
    EXPECT_NEAR(half, 10.0f * kStep, 2e-3f);
    EXPECT_NEAR(fpc->m_Input.y, 0.5f, 1e-6f); // the tilt keeps its amount; only its direction is used
}

TEST_F(FirstPersonControllerTest, AJumpRequestIsHandedOverThenUsedOnTheNextGroundedStep) {
    float ground = feet().y;
    gc->tojump = true;
    runFrames(1, kStep); // the step runs before the hand-over
    EXPECT_FALSE(gc->tojump);
    EXPECT_TRUE(fpc->m_Jump);
    EXPECT_NEAR(feet().y, ground, 1e-3f);
    runFrames(1, kStep);
    EXPECT_FALSE(fpc->m_Jump);
    EXPECT_TRUE(fpc->m_Jumping);
    EXPECT_GT(feet().y, ground + 0.05f);
    // A request made in the air is dropped on landing: no second jump.
    gc->tojump = true;
    float peak = ground;
    for (int i = 0; i < 80; ++i) {
        runFrames(1, kStep);
        peak = std::max(peak, feet().y);
    }
    EXPECT_NEAR(peak - ground, 6.0f * 6.0f / (2 * 9.81f * 2.0f), 0.1f); // v^2 / 2g' with g' = 2 g
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_FALSE(fpc->m_Jump);
    EXPECT_FALSE(fpc->m_Jumping);
    EXPECT_NEAR(feet().y, ground, 1e-2f);
}

TEST_F(FirstPersonControllerTest, FootstepsPlayOnTheGroundOnlyAndAlwaysTheFirstClip) {
    fpc->m_FootstepSounds.push_back(
        engine::AudioClip::fromSamples("other", 1, 8000, std::vector<float>(8, 0)));
    stick({0, 0, 1});
    runFrames(100, kStep); // 2 s at up to 10 m/s: the step cycle grows by about 17 m/s
    int onGround = footsteps();
    EXPECT_GE(onGround, 10);
    for (const std::string& c : engine::AudioDevice::drainStartedClips())
        EXPECT_NE(c, "other");
    // Airborne: no footsteps while falling from high up.
    player->transform().setPosition(feet() + Vector3(0, 40, 0));
    runFrames(30, kStep);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_EQ(footsteps(), 0);
}

TEST_F(FirstPersonControllerTest, HeadBobMovesTheCameraOnlyWhenSwitchedOn) {
    engine::Vector3 rest = camera->transform().localPosition();
    fpc->m_UseHeadBob = false;
    stick({0, 0, 1});
    runFrames(30, kStep);
    EXPECT_TRUE(engine::math::approx(camera->transform().localPosition(), rest));
    fpc->m_UseHeadBob = true;
    float lowest = rest.y, highest = rest.y;
    for (int i = 0; i < 30; ++i) {
        runFrames(1, kStep);
        lowest = std::min(lowest, camera->transform().localPosition().y);
        highest = std::max(highest, camera->transform().localPosition().y);
    }
    EXPECT_GT(highest - lowest, 0.1f);
    EXPECT_LE(highest, fpc->m_OriginalCameraPosition.y + 0.33f + 1e-4f);
}

TEST_F(FirstPersonControllerTest, WalkingUpASlopeIsSlowerHorizontallyByTheCosineOfItsAngle) {
    // A 20 degree ramp rising along +z, starting just ahead of the player.
    box("Ramp", {0, 0, 12}, {6, 0.5f, 20}, {-20, 0, 0});
    stick({0, 0, 1});
    runFrames(70, kStep); // top speed, and well onto the ramp
    ASSERT_GT(feet().y, 1.5f);
    EXPECT_NEAR(stepDistance(), 10.0f * kStep * std::cos(20.0f * engine::math::kDeg2Rad), 0.01f);
}

TEST_F(FirstPersonControllerTest, WalkingIntoALooseCubePushesItWithATenthOfTheVelocity) {
    // A weightless cube at chest height, so friction does not hide the impulse.
    engine::GameObject& cube = box("Cube", {0, 1.0f, 3}, {1, 1, 1});
    auto* body = cube.addComponent<engine::RigidBody>();
    body->useGravity = false;
    stick({0, 0, 1});
    float lastSpeed = 0.0f, pushed = 0.0f;
    for (int i = 0; i < 40 && pushed == 0.0f; ++i) {
        lastSpeed = glm::length(cc->velocity());
        runFrames(1, kStep);
        pushed = body->velocity().z;
    }
    // The first push: the speed the character came in with, times 0.1, on a 1 kg body.
    EXPECT_NEAR(pushed, 0.1f * lastSpeed, 0.05f);
    EXPECT_GT(pushed, 0.3f);
    runFrames(30, kStep);
    EXPECT_GT(cube.transform().position().z, 3.3f);
}

TEST_F(FirstPersonControllerTest, StandingOnACubeOrTouchingAKinematicBodyPushesNothing) {
    engine::GameObject& cube = box("Cube", {0, 0.5f, 5}, {1, 1, 1});
    auto* body = cube.addComponent<engine::RigidBody>();
    runFrames(20, kStep);
    player->transform().setPosition({0, 1.0f + 1.1f, 5});
    runFrames(30, kStep);
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_LT(glm::length(body->velocity()), 1e-3f);
    EXPECT_NEAR(cube.transform().position().z, 5.0f, 1e-3f);

    engine::GameObject& wall = box("Kinematic", {0, 1.0f, 10}, {1, 1, 1});
    auto* kin = wall.addComponent<engine::RigidBody>();
    kin->isKinematic = true;
    player->transform().setPosition({0, 1.08f, 7});
    stick({0, 0, 1});
    runFrames(60, kStep);
    EXPECT_NEAR(wall.transform().position().z, 10.0f, 1e-4f);
}

} // namespace
