/*
 * Pins the conventions the math library must keep: left-handed rotations in degrees, the order in
 * which Euler angles compose, how a look rotation chooses its up direction, how halves round and
 * which depth range the projection yields. The checks lean on quarter turns with known results and
 * on identities between functions, mostly within a small tolerance.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Prints both vectors on failure, since a bare EXPECT_TRUE would just report false.
void expectVec(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    EXPECT_TRUE(math::approx(actual, expected, eps))
        << "actual " << math::toString(actual) << ", expected " << math::toString(expected);
}

TEST(Rotation, PositiveAnglesFollowTheLeftHandedRule) {
    // +90 about +Y turns +Z into +X (yaw right); about +X turns +Y into +Z and +Z into -Y (nose down);
    // about +Z turns +X into +Y.
    expectVec(math::angleAxis(90, math::kUp) * math::kForward, math::kRight);
    expectVec(math::angleAxis(90, math::kRight) * math::kUp, math::kForward);
    expectVec(math::angleAxis(90, math::kRight) * math::kForward, -math::kUp);
    expectVec(math::angleAxis(90, math::kForward) * math::kRight, math::kUp);
}

TEST(Rotation, QuaternionComponentsAndComposition) {
    // A quaternion stores half the angle, so 90 degrees gives sin 45 and cos 45, both the square
    // root of one half.
    Quaternion q = math::angleAxis(90, Vector3(0, 2, 0)); // axis length ignored
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
    Quaternion a = math::angleAxis(90, math::kUp), b = math::angleAxis(90, math::kRight);
    Vector3 v(0.3f, -0.2f, 0.9f);
    // In a product the right-hand rotation acts first.
    expectVec((a * b) * v, a * (b * v));
    // A zero axis has no direction; the result must be identity, not the NaN that dividing by its
    // length would give.
    EXPECT_TRUE(math::approx(math::angleAxis(30, Vector3(0)), math::identity()));
}

TEST(Euler, ComposesZThenXThenYAboutWorldAxes) {
    Vector3 e(20, 30, 40);
    Quaternion expected = math::angleAxis(30, math::kUp) * math::angleAxis(20, math::kRight) *
                          math::angleAxis(40, math::kForward);
    EXPECT_TRUE(math::approx(math::euler(e), expected));
}

TEST(Euler, ReadsBackInZeroTo360WithPitchLimited) {
    struct Case {
        Vector3 set, read;
    };
    // Pitch past straight down folds back: 100 about X reads as 80 with yaw and roll turned by
    // 180, which is the same orientation.
    const Case cases[] = {
        {{-10, 0, 0}, {350, 0, 0}},   {{100, 0, 0}, {80, 180, 180}}, {{0, -90, 0}, {0, 270, 0}},
        {{10, 20, 30}, {10, 20, 30}}, {{0, 360, 0}, {0, 0, 0}},      {{-45, 405, -30}, {315, 45, 330}},
        {{90, 30, 0}, {90, 30, 0}},
    };
    for (const Case& c : cases) {
        Vector3 got = math::toEuler(math::euler(c.set));
        for (int i = 0; i < 3; ++i) {
            // A tiny error around zero may read as 359.99, so a gap of 360 also counts as a match.
            float d = std::abs(got[i] - c.read[i]);
            EXPECT_TRUE(d < 1e-2f || std::abs(d - 360) < 1e-2f)
                << "set " << math::toString(c.set) << " read " << math::toString(got);
        }
    }
}

TEST(LookRotation, MatchesTheConventionIncludingDegenerateCases) {
    EXPECT_TRUE(math::approx(math::lookRotation(math::kForward), math::identity()));
    EXPECT_TRUE(math::approx(math::lookRotation(math::kRight), math::angleAxis(90, math::kUp)));
    EXPECT_TRUE(math::approx(math::lookRotation(Vector3(0)), math::identity()));
    // Parallel to up: the shortest turn of +Z onto forward.
    Quaternion down = math::lookRotation(-math::kUp);
    expectVec(down * math::kForward, -math::kUp);
    EXPECT_TRUE(math::approx(down, math::angleAxis(90, math::kRight)));
    Quaternion back = math::lookRotation(-math::kForward);
    expectVec(back * math::kForward, -math::kForward);
    // A half turn has w near zero, where a conversion that divides by w could give infinity or
    // NaN.
    EXPECT_TRUE(std::isfinite(back.w));
    // The local up stays as near world up as it can.
    Quaternion q = math::lookRotation(Vector3(1, -1, 1));
    // Up still points upward and right stays level, so the view has no roll.
    EXPECT_GT((q * math::kUp).y, 0);
    EXPECT_NEAR((q * math::kRight).y, 0, 1e-5);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const std::pair<float, int> cases[] = {{10.5f, 10}, {11.5f, 12}, {-10.5f, -10}, {-11.5f, -12},
                                           {0.5f, 0},   {1.5f, 2},   {2.4f, 2},     {-2.6f, -3}};
    for (auto [in, out] : cases) {
        EXPECT_EQ(math::roundToInt(in), out) << in;
        EXPECT_EQ(math::round(in), static_cast<float>(out)) << in;
    }
}

TEST(Projection, MapsForwardDepthIntoClipSpace) {
    Matrix4 p = math::perspective(60, 16.0f / 9.0f, 0.3f, 1000);
    Vector4 nearPt = p * Vector4(0, 0, 0.3f, 1), farPt = p * Vector4(0, 0, 1000, 1);
    // Dividing by w gives the final depth, -1 at the near plane and 1 at the far one.
    EXPECT_NEAR(nearPt.z / nearPt.w, -1, 1e-4);
    EXPECT_NEAR(farPt.z / farPt.w, 1, 1e-4);
    // +X in view space lands on the right of the screen.
    Vector4 right = p * Vector4(1, 0, 5, 1);
    EXPECT_GT(right.x / right.w, 0);
}

} // namespace
