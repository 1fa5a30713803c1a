// The material and transform animators in tiny scenes built in code.
#include "SceneFixture.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "game/effects/MeshMasker.h"
#include "game/effects/OffsetAnim.h"
#include "game/effects/RotateHandler.h"
#include "game/effects/TextureResize.h"

#include <string>

namespace {

using engine::Material;
using engine::MeshRenderer;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::math::euler;

// Each test adds an animator to a small scene, runs frames of a fixed length and compares the
// result with a value worked out by hand. The textured objects all draw one material, so a change
// that leaked out of a renderer's own copy would show up in m_shared.
class AnimatorsTest : public testing_support::SceneFixture {
protected:
    /// An object with a renderer drawing one shared material.
    engine::GameObject& textured(const std::string& name) {
        engine::GameObject& o = scene().createObject(name);
        o.addComponent<MeshRenderer>()->setSharedMaterial(m_shared);
        return o;
    }
    std::shared_ptr<Material> m_shared = std::make_shared<Material>(nullptr, "Walls");
};

// Compares two rotations by the size of their dot product, which is 1 for equal unit quaternions.
// The absolute value is needed because composing turns can give either sign.
void expectNear(Quaternion a, Quaternion b, const std::string& what) {
    // q and -q are the same turn.
    const float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    EXPECT_NEAR(d, 1.0f, 1e-5f) << what;
}

TEST_F(AnimatorsTest, OffsetScrollsOneRepeatIn40SecondsAndKeepsCounting) {
    engine::GameObject& o = textured("Screen");
    auto* anim = o.addComponent<game::OffsetAnim>();
    // 160 frames of 0.25 s make 40 s, so one whole repeat means a default rate of 0.025 per
    // second. The 80 frames further down add 20 s and another half repeat.
    runFrames(160, 0.25f);
    EXPECT_NEAR(anim->uvOffset.x, 1.0f, 1e-4f);
    EXPECT_EQ(anim->uvOffset.y, 0.0f);
    MeshRenderer* r = o.getComponent<MeshRenderer>();
    EXPECT_EQ(r->material()->mainTextureOffset(), anim->uvOffset);
    runFrames(80, 0.25f);
    EXPECT_NEAR(r->material()->mainTextureOffset().x, 1.5f, 1e-4f); // no wrap back to 0.5
    // The renderer's own copy moved, never the shared material.
    EXPECT_EQ(m_shared->mainTextureOffset(), Vector2(0.0f));
}

TEST_F(AnimatorsTest, OffsetKeepsCountingWhileTheRendererIsHidden) {
    engine::GameObject& o = textured("Ball");
    auto* anim = o.addComponent<game::OffsetAnim>();
    // The rates and the 0.25 s step are exact in binary, which lets this test compare for equality
    // instead of within a tolerance.
    anim->uvAnimationRate = Vector2(0.5f, -0.25f);
    MeshRenderer* r = o.getComponent<MeshRenderer>();
    runFrames(4, 0.25f);
    r->setEnabled(false);
    runFrames(4, 0.25f);
    EXPECT_EQ(r->material()->mainTextureOffset(), Vector2(0.5f, -0.25f)); // as it was when hidden
    // The component counted all eight frames, 8 x 0.25 x 0.5 = 1.0, although only the first four
    // reached the material.
    EXPECT_EQ(anim->uvOffset, Vector2(1.0f, -0.5f));
    r->setEnabled(true);
    runFrames(1, 0.25f);
    // The first visible frame applies the full count, 1.0 + 0.125 and -0.5 - 0.0625, so the
    // texture jumps to where it would have been.
    EXPECT_EQ(r->material()->mainTextureOffset(), Vector2(1.125f, -0.5625f));
}

TEST_F(AnimatorsTest, RotationFollowsTheRateAboutOwnOrWorldAxes) {
    struct Case {
        bool global;
        Quaternion expected; // after 1 s at (0, 90, 0) deg/s from a start pitched 90 about x
    };
    // The pitch makes the object's own y axis differ from the world's. From an unrotated start
    // both cases would give the same result and the flag would go untested.
    const Quaternion start = euler(Vector3(90, 0, 0));
    const Case cases[] = {
        {false, start * euler(Vector3(0, 90, 0))},
        {true, euler(Vector3(0, 90, 0)) * start},
    };
    for (const Case& c : cases) {
        engine::GameObject& o = scene().createObject("Prop");
        o.transform().setLocalRotation(start);
        auto* h = o.addComponent<game::RotateHandler>();
        h->rotation = Vector3(0, 90, 0);
        h->isglobal = c.global;
        // 50 frames of 0.02 s make 1 s, a turn of 90 degrees at this rate.
        runFrames(50, 0.02f);
        expectNear(o.transform().rotation(), c.expected, c.global ? "world axes" : "own axes");
        engine::destroyImmediate(o);
    }
}

// Three separate turns are not the same as one turn from a combined Euler angle, so the expected
// value is built by multiplying single-axis rotations in the order they are applied.
TEST_F(AnimatorsTest, RandomStartTurnsAboutXThenYThenZSeparately) {
    for (bool global : {false, true}) {
        // Drawing three angles and then setting the same seed again lets the test know in advance
        // what the component will draw. The draws must come in x, y, z order for a[0], a[1] and
        // a[2] to match.
        engine::Random::setSeed(11);
        float a[3];
        for (float& v : a)
            v = static_cast<float>(engine::Random::range(0, 360));
        engine::Random::setSeed(11);
        engine::GameObject& o = scene().createObject("Fan");
        const Quaternion start = euler(Vector3(0, 0, 30));
        o.transform().setLocalRotation(start);
        auto* h = o.addComponent<game::RotateHandler>();
        h->randomx = h->randomy = h->randomz = true;
        h->isglobal = global;
        runFrames(1, 0.02f);
        const Quaternion x = euler(Vector3(a[0], 0, 0)), y = euler(Vector3(0, a[1], 0)),
                         z = euler(Vector3(0, 0, a[2]));
        // A turn about a world axis multiplies on the left and one about an own axis on the right.
        // The x turn comes first, so it stands next to start in both products.
        const Quaternion expected = global ? z * y * x * start : start * x * y * z;
        expectNear(o.transform().rotation(), expected, global ? "world" : "self");
        engine::destroyImmediate(o);
    }
}

TEST_F(AnimatorsTest, OnlyTheFlaggedAxesGetARandomStart) {
    engine::Random::setSeed(3);
    // This is the first number the seed gives. The check on y therefore also fails if an axis
    // without its flag uses up a draw.
    const float drawn = static_cast<float>(engine::Random::range(0, 360));
    engine::Random::setSeed(3);
    engine::GameObject& o = scene().createObject("Fan");
    o.addComponent<game::RotateHandler>()->randomy = true;
    runFrames(1, 0.02f);
    expectNear(o.transform().rotation(), euler(Vector3(0, drawn, 0)), "y only");
}

// Tiling is the x and z scale divided by the factor: 10 / 5 = 2 and 20 / 5 = 4, or 10 / 2.5 = 4
// and 20 / 2.5 = 8.
TEST_F(AnimatorsTest, TilingFollowsTheLocalXAndZScale) {
    struct Case {
        Vector3 scale;
        float factor;
        Vector2 tiling;
    };
    const Case cases[] = {
        {{10, 1, 20}, 5.0f, {2, 4}},
        {{10, 7, 20}, 2.5f, {4, 8}}, // y is not used
        {{1, 1, 1}, 5.0f, {0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        // Clearing the log for each case keeps the count of "Start" lines below from including
        // earlier cases.
        engine::Log::clear();
        engine::GameObject& o = textured("Wall");
        o.transform().setLocalScale(c.scale);
        o.addComponent<game::TextureResize>()->scaleFactor = c.factor;
        runFrames(1, 0.02f);
        EXPECT_EQ(o.getComponent<MeshRenderer>()->material()->mainTextureScale(), c.tiling) << c.factor;
        int starts = 0;
        for (const engine::LogLine& line : engine::Log::pending())
            starts += line.text == "Start";
        EXPECT_EQ(starts, 1);
        engine::destroyImmediate(o);
    }
    EXPECT_EQ(m_shared->mainTextureScale(), Vector2(1.0f));
}

TEST_F(AnimatorsTest, MaskerMovesRenderersOfTheObjectAndItsActiveChildrenTo3002) {
    engine::GameObject& root = textured("Glass");
    engine::GameObject& child = textured("Pane");
    engine::GameObject& hidden = textured("Spare");
    child.transform().setParent(&root.transform());
    hidden.transform().setParent(&root.transform());
    // Inactive before the first frame, so the masker should leave this child out although it sits
    // under the same parent.
    hidden.setActive(false);
    engine::GameObject& other = textured("Floor");
    root.addComponent<game::MeshMasker>();
    const int before = m_shared->renderQueue();
    runFrames(1, 0.02f);
    EXPECT_EQ(root.getComponent<MeshRenderer>()->material()->renderQueue(), 3002);
    EXPECT_EQ(child.getComponent<MeshRenderer>()->material()->renderQueue(), 3002);
    // The spare child and the unrelated floor are checked through sharedMaterial(), and both must
    // still have the queue number read before the frame ran.
    EXPECT_EQ(hidden.getComponent<MeshRenderer>()->sharedMaterial()->renderQueue(), before);
    EXPECT_EQ(other.getComponent<MeshRenderer>()->sharedMaterial()->renderQueue(), before);
    EXPECT_EQ(m_shared->renderQueue(), before);
}

} // namespace
