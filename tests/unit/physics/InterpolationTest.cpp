// Bodies drawn between physics steps: what `interpolation` asks for changes only the drawn pose.
#include "PhysicsFixture.h"

#include "engine/scene/DrawnPose.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace physics_test {
namespace {

struct Mode {
    const char* name;
    RigidbodyInterpolation interpolation;
    float lag; // steps the drawn body is behind the simulated one at a step's end (falls to 0 at the next)
};

class BodyInterpolation : public PhysicsFixture, public ::testing::WithParamInterface<Mode> {};

// A body sliding at 6 m/s without gravity, drawn at 60 frames a second: interpolated it moves the same
// distance every frame a step behind, extrapolated it is predicted ahead, and without interpolation it
// is drawn where the last step left it, which stalls one frame in six.
TEST_P(BodyInterpolation, DrawnPoseFollowsTheInterpolationSetting) {
    const Mode& m = GetParam();
    GameObject& c = cube("Puck", {0, 5, 0});
    auto* rb = c.getComponent<RigidBody>();
    rb->useGravity = false;
    rb->interpolation = m.interpolation;
    rb->setVelocity({6, 0, 0});
    runFrames(5);
    const float dt = 1.0f / 60.0f;
    Vector3 drawn = DrawnPose::position(c.transform());
    float shortest = 1e9f, longest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        runFrames(1, dt);
        const Vector3 now = DrawnPose::position(c.transform());
        const float d = glm::length(now - drawn);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
        drawn = now;
        // Logic keeps the step pose; the drawn one is as far on from it as the frame is into the next step.
        const float ahead = (now.x - c.transform().position().x) / (6.0f * 0.02f);
        const float f = DrawnPose::stepFraction();
        const float expected = m.interpolation == RigidbodyInterpolation::None ? 0.0f : f - m.lag;
        EXPECT_NEAR(ahead, expected, 1e-3f) << m.name << " frame " << i;
    }
    if (m.interpolation == RigidbodyInterpolation::None) {
        EXPECT_EQ(shortest, 0.0f) << m.name;
    } else {
        EXPECT_NEAR(shortest, 6.0f * dt, 1e-3f) << m.name;
        EXPECT_NEAR(longest, 6.0f * dt, 1e-3f) << m.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, BodyInterpolation,
                         ::testing::Values(Mode{"none", RigidbodyInterpolation::None, 0.0f},
                                           Mode{"interpolate", RigidbodyInterpolation::Interpolate, 1.0f},
                                           Mode{"extrapolate", RigidbodyInterpolation::Extrapolate, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace physics_test
