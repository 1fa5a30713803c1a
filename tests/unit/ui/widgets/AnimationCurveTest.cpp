/*
 * Checks how keyed curves evaluate between, at and beyond their keys, using the factory functions,
 * hand-filled key lists and keys read from JSON. The expected values come from the cubic Hermite
 * formula, in which tangents are slopes scaled by the segment's length.
 */
#include "engine/ui/AnimationCurve.h"
#include "engine/scene/TypeBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;
using namespace engine::ui;

namespace {

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndHoldsTheEndValues) {
    EXPECT_EQ(AnimationCurve{}.evaluate(0.3f), 0.0f);
    const AnimationCurve flat = AnimationCurve::constant(0, 1, 0.1f);
    for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 5.0f})
        EXPECT_FLOAT_EQ(flat.evaluate(t), 0.1f);

    // The segment is 2 long with slope 1/2, so the result is straight only if the tangents are
    // multiplied by that length.
    const AnimationCurve line = AnimationCurve::linear(0, 0, 2, 1);
    for (float t : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f})
        EXPECT_NEAR(line.evaluate(t), t / 2, 1e-6);
    EXPECT_EQ(line.evaluate(-3), 0.0f);
    EXPECT_EQ(line.evaluate(3), 1.0f);

    // Flat tangents: the smoothstep 3t^2 - 2t^3.
    const AnimationCurve ease = AnimationCurve::easeInOut(0, 0, 1, 1);
    // 0.1875 - 0.03125 = 0.15625, below the 0.25 a straight line would give.
    EXPECT_NEAR(ease.evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f, 1e-6);
    EXPECT_NEAR(ease.evaluate(0.5f), 0.5f, 1e-6);

    // Three keys, the middle one a peak; keys out of order are sorted.
    AnimationCurve peak;
    peak.keys = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 2, 0, 0}};
    EXPECT_NEAR(peak.evaluate(0.5f), 2, 1e-6);
    // With flat tangents the middle of a segment is the mean of its two values: (0 + 2) / 2 = 1.
    EXPECT_NEAR(peak.evaluate(0.25f), 1, 1e-6);
    EXPECT_NEAR(peak.evaluate(0.75f), 1, 1e-6);

    AnimationCurve one;
    // A single key has no segment, so its value holds at any time and its nonzero tangents play no
    // part.
    one.keys = {{0.5f, 4, 1, 1}};
    EXPECT_EQ(one.evaluate(0), 4.0f);
    EXPECT_EQ(one.evaluate(9), 4.0f);
}

TEST(AnimationCurveTest, ReadsFromSceneJsonWithTangentsOptional) {
    AnimationCurve c;
    ReadContext ctx;
    ASSERT_TRUE(
        readGroup(typeOf<AnimationCurve>(), &c,
                  nlohmann::json::parse(
                      R"({"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 1, "value": 1}]})"),
                  ctx, false))
        << ctx.error;
    ASSERT_EQ(c.keys.size(), 2u);
    EXPECT_EQ(c.keys[0].outTangent, 2.0f);
    // A tangent left out of the JSON reads as 0.
    EXPECT_EQ(c.keys[1].inTangent, 0.0f);
    // h10 * dt * m0 + h01 at t = 0.5: 0.125 * 2 + 0.5.
    EXPECT_NEAR(c.evaluate(0.5f), 0.75f, 1e-6);
}

} // namespace
