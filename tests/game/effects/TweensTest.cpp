// The interface tweens, frame by frame.
#include "SceneFixture.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "engine/ui/AnimationCurve.h"
#include "engine/ui/Image.h"
#include "game/effects/ImageAlphaUpAndDown.h"
#include "game/effects/LerpBetweenTwoColorsBackAndFort.h"
#include "game/effects/ScalingUp.h"

#include <vector>

namespace {

using engine::Color;
using engine::Vector3;
using engine::ui::AnimationCurve;
using engine::ui::Image;

// Runs the tweens with fixed frame times and curves simple enough to work out each frame by hand.
// Values on the way are compared within a tolerance, because adding 0.1f repeatedly drifts; end
// values are compared exactly, because the tweens must land on them.
class TweensTest : public testing_support::SceneFixture {
protected:
    Image& image(const std::string& name, Color c) {
        Image* img = scene().createObject(name).addComponent<Image>();
        img->color = c;
        return *img;
    }
    /// The image's alpha after each of `n` frames.
    std::vector<float> alphas(const Image& img, int n, float dt) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            runFrames(1, dt);
            out.push_back(img.color.a);
        }
        return out;
    }
};

// The curve gives 0.1 at any time, and that value is the alpha step per frame. Ten steps lead up
// to 1 and ten more back to 0.
TEST_F(TweensTest, PulseReachesExactlyOneInTenStepsThenFadesToExactlyZero) {
    Image& img = image("Glow", Color(0.2f, 0.4f, 0.6f, 0.0f));
    auto* pulse = img.gameObject().addComponent<game::ImageAlphaUpAndDown>();
    pulse->animcurve = AnimationCurve::constant(0, 1, 0.1f);
    // Pass time grows by 0.02 a frame and ends at 1, so these 21 frames stay inside one pass and
    // no idle frame shifts the indexes.
    auto a = alphas(img, 21, 0.02f); // one pass lasts 50 frames at speed 1
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], 0.1f * (i + 1), 1e-5f) << i;
    // Exact equality matters here: ten additions of 0.1f do not give precisely 1, so the pulse has
    // to set the end value itself.
    EXPECT_EQ(a[9], 1.0f);
    for (int i = 10; i < 19; ++i)
        EXPECT_NEAR(a[i], 1.0f - 0.1f * (i - 9), 1e-5f) << i;
    EXPECT_EQ(a[19], 0.0f);
    EXPECT_NEAR(a[20], 0.1f, 1e-6f); // and up again, within the same pass
    EXPECT_EQ(img.color.r, 0.2f);
    EXPECT_EQ(img.color.g, 0.4f);
    EXPECT_EQ(img.color.b, 0.6f);
}

TEST_F(TweensTest, PulsePassesAreSeparatedByOneIdleFrame) {
    Image& img = image("Glow", Color(1, 1, 1, 0));
    auto* pulse = img.gameObject().addComponent<game::ImageAlphaUpAndDown>();
    pulse->animcurve = AnimationCurve::constant(0, 1, 0.1f);
    pulse->speed = 12.5f;
    // The pass time goes up by 0.25 a frame: four steps, one frame of rest, then the next pass.
    auto a = alphas(img, 7, 0.02f);
    // The repeated 0.4 is the idle frame between passes. The next pass goes on from the current
    // alpha instead of starting again at 0.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.4f, 0.5f, 0.6f};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(a[i], expected[i], 1e-5f) << i;
}

TEST_F(TweensTest, PulseUsesTheCurveAtThePassTime) {
    Image& img = image("Glow", Color(1, 1, 1, 0));
    auto* pulse = img.gameObject().addComponent<game::ImageAlphaUpAndDown>();
    pulse->animcurve = AnimationCurve::linear(0, 0, 1, 1);
    // 10 x 0.02 moves the pass time by 0.2 a frame. The linear curve returns the time itself, so
    // the steps are 0.2 and then 0.4.
    pulse->speed = 10.0f;
    // t = 0.2, 0.4: alpha 0.2 then 0.6.
    auto a = alphas(img, 2, 0.02f);
    EXPECT_NEAR(a[0], 0.2f, 1e-5f);
    EXPECT_NEAR(a[1], 0.6f, 1e-5f);
}

TEST_F(TweensTest, PulseWithoutAnImageBeginsTheFrameAfterOneAppears) {
    engine::GameObject& o = scene().createObject("Hint");
    auto* pulse = o.addComponent<game::ImageAlphaUpAndDown>();
    pulse->animcurve = AnimationCurve::constant(0, 1, 0.1f);
    runFrames(3, 0.02f);
    // With no image on the object or below it, the handle stays empty and the component keeps
    // waiting.
    EXPECT_FALSE(pulse->theimage);
    engine::GameObject& child = scene().createObject("Icon");
    // The image goes on a child, so this also covers the search below the pulse's own object.
    child.transform().setParent(&o.transform());
    Image* img = child.addComponent<Image>();
    img->color = Color(1, 1, 1, 0);
    EXPECT_EQ(img->color.a, 0.0f);
    // The waiting pass looks again each frame and starts as soon as the image is there.
    runFrames(1, 0.02f);
    EXPECT_NEAR(img->color.a, 0.1f, 1e-6f);
    runFrames(1, 0.02f);
    EXPECT_NEAR(img->color.a, 0.2f, 1e-6f);
}

TEST_F(TweensTest, ColourMovesLinearlyToC2ShowsItExactlyThenReturns) {
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 0.5f);
    Image& img = image("Play", Color(1, 1, 1, 1));
    auto* lerp = img.gameObject().addComponent<game::LerpBetweenTwoColorsBackAndFort>();
    lerp->c1 = red;
    lerp->c2 = blue;
    // With a curve fixed at 1, the blend equals the leg's time, which grows by 0.1 a frame, so one
    // leg takes ten frames.
    lerp->animcurve = AnimationCurve::constant(0, 1, 1.0f);
    for (int i = 1; i <= 9; ++i) {
        runFrames(1, 0.1f);
        const float k = 0.1f * i;
        EXPECT_NEAR(img.color.r, 1 - k, 1e-5f) << i;
        EXPECT_NEAR(img.color.b, k, 1e-5f) << i;
        EXPECT_NEAR(img.color.a, 1 - 0.5f * k, 1e-5f) << i;
    }
    runFrames(1, 0.1f);
    // The tenth frame shows c2 itself, and the same frame turns the direction round and resets the
    // time. The return leg therefore starts with a full step, not with a second frame of blue.
    EXPECT_EQ(img.color, blue);
    EXPECT_FALSE(lerp->goingup);
    EXPECT_EQ(lerp->t, 0.0f);
    runFrames(1, 0.1f);
    EXPECT_NEAR(img.color.r, 0.1f, 1e-5f);
    EXPECT_NEAR(img.color.b, 0.9f, 1e-5f);
    // Together with the frame just run, these nine complete the ten frames of the return leg.
    runFrames(9, 0.1f);
    EXPECT_EQ(img.color, red);
    EXPECT_TRUE(lerp->goingup);
}

// After n frames the time is n x 0.1, and the blend is that time multiplied by the curve's value
// there. Three frames with a curve of 2 give 0.3 x 2 = 0.6; a negative curve is held at 0, leaving
// c1 on show.
TEST_F(TweensTest, ColourBlendIsTimeTimesCurveClampedToOne) {
    struct Case {
        AnimationCurve curve;
        int frames;
        float blend; // of the way from c1 to c2
    };
    const Case cases[] = {
        {AnimationCurve::constant(0, 1, 2.0f), 3, 0.6f},
        {AnimationCurve::constant(0, 1, 2.0f), 6, 1.0f}, // 0.6 x 2 clamps
        {AnimationCurve::linear(0, 0, 1, 1), 5, 0.25f},  // 0.5 x 0.5
        {AnimationCurve::constant(0, 1, -1.0f), 4, 0.0f},
    };
    for (const Case& c : cases) {
        Image& img = image("Play", Color(1, 1, 1, 1));
        auto* lerp = img.gameObject().addComponent<game::LerpBetweenTwoColorsBackAndFort>();
        lerp->c1 = Color(0, 0, 0, 1);
        lerp->c2 = Color(1, 1, 1, 1);
        lerp->animcurve = c.curve;
        runFrames(c.frames, 0.1f);
        EXPECT_NEAR(img.color.g, c.blend, 1e-5f) << c.frames;
        engine::destroyImmediate(img.gameObject());
    }
}

TEST_F(TweensTest, ColourLegSurvivesHidingAndShowing) {
    Image& img = image("Play", Color(1, 1, 1, 1));
    auto* lerp = img.gameObject().addComponent<game::LerpBetweenTwoColorsBackAndFort>();
    lerp->c1 = Color(0, 0, 0, 1);
    lerp->c2 = Color(1, 1, 1, 1);
    lerp->animcurve = AnimationCurve::constant(0, 1, 1.0f);
    runFrames(3, 0.1f);
    img.gameObject().setActive(false);
    // Two seconds pass while hidden, longer than a full leg. The 0.4 below is three frames before
    // plus one after, so hidden time adds nothing and showing the object does not restart the leg.
    runFrames(20, 0.1f);
    img.gameObject().setActive(true);
    runFrames(1, 0.1f);
    EXPECT_NEAR(img.color.g, 0.4f, 1e-5f);
}

// The curve's value is added to the scale each frame until the limit is reached or the curve time,
// growing by speed x 0.02, runs out. At speed 12.5 that is 0.25 a frame, so growth of 0.1 ends
// after four frames at 0.4, short of the limit.
TEST_F(TweensTest, ScaleUpStopsExactlyAtTheLimitOrWhereTheCurveTimeEnds) {
    struct Case {
        const char* what;
        Vector3 start;
        float curveValue, speed, limit;
        std::vector<float> perFrame; // x scale after each frame
    };
    const Case cases[] = {
        {"reaches the limit in four frames",
         Vector3(0),
         0.25f,
         1.0f,
         1.0f,
         {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}},
        {"snaps to the limit", Vector3(0), 0.3f, 1.0f, 1.0f, {0.3f, 0.6f, 0.9f, 1.0f, 1.0f}},
        {"curve time ends first", Vector3(0), 0.1f, 12.5f, 1.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.4f, 0.4f}},
        {"grows uniformly from x", Vector3(0.5f, 2, 3), 0.25f, 1.0f, 2.0f, {0.75f, 1.0f}},
    };
    for (const Case& c : cases) {
        engine::GameObject& o = scene().createObject("Panel");
        o.transform().setLocalScale(c.start);
        auto* s = o.addComponent<game::ScalingUp>();
        s->animcurve = AnimationCurve::constant(0, 1, c.curveValue);
        s->speed = c.speed;
        s->scalelimit = c.limit;
        for (size_t i = 0; i < c.perFrame.size(); ++i) {
            runFrames(1, 0.02f);
            // Growth starts from x alone and is written to all three axes: a start of (0.5, 2, 3)
            // becomes 0.75 on each axis after one frame.
            const Vector3 scale = o.transform().localScale();
            EXPECT_NEAR(scale.x, c.perFrame[i], 1e-5f) << c.what << " frame " << i + 1;
            EXPECT_EQ(scale.y, scale.x) << c.what;
            EXPECT_EQ(scale.z, scale.x) << c.what;
        }
        // Picks the two cases that reach a limit of 1. In the second, 0.9 + 0.3 would overshoot to
        // 1.2, so only a clamp gives exactly 1.
        if (c.limit == 1.0f && c.curveValue >= 0.25f) {
            EXPECT_EQ(o.transform().localScale(), Vector3(1.0f)) << c.what;
        }
        // Removes the panel so that the next case runs alone in the scene.
        engine::destroyImmediate(o);
    }
}

} // namespace
