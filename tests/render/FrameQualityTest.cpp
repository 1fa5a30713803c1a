// What a frame costs in pixels and how its edges look: overdraw counting with the sky drawn behind the
// opaque, multisampled anti-aliasing on the screen and on render textures, and soft shadow edges.
#include "SceneRenderTest.h"

#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

#include <functional>

namespace {

using namespace engine;

class OverdrawTest : public gwtest::SceneRenderTest {
protected:
    double fragmentsPerPixel() {
        Graphics::setFragmentCounting(true);
        frame();
        Graphics::setFragmentCounting(false);
        return static_cast<double>(Graphics::lastFrame().shadedFragments) / (96.0 * 64.0);
    }
};

TEST_F(OverdrawTest, OpaqueFrontToBackThenTheSkyShadesEachPixelOnce) {
    Camera& cam = camera("Main Camera", {0, 0, 0});
    cam.clearFlags = CameraClearFlags::Skybox;
    EXPECT_DOUBLE_EQ(fragmentsPerPixel(), 1.0); // the sky alone

    // A wall over the whole view, and a cube before it made after it: only the sorting keeps the cube
    // from being drawn over the wall, and only the sky's place after them from drawing under both.
    shape("Wall", {0, 0, 8}, Vector3(40, 40, 1), unlit(Color(0, 1, 0)));
    shape("Cube", {0, 0, 3}, Vector3(1), unlit(Color(1, 0, 0)));
    EXPECT_DOUBLE_EQ(fragmentsPerPixel(), 1.0);
    const Image shot = frame();
    EXPECT_TRUE(gwtest::colourNear(gwtest::centre(shot), Color(1, 0, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(2, 2), Color(0, 1, 0)));

    // A blended quad adds its own pixels on top.
    auto glass = std::make_shared<Material>(Shader::find("Unlit/Transparent"));
    glass->setColor(Color(0, 0, 1, 0.5f));
    shape("Glass", {0, 0, 2}, Vector3(0.2f), glass, "quad");
    const double withGlass = fragmentsPerPixel();
    EXPECT_GT(withGlass, 1.0);
    EXPECT_LT(withGlass, 1.1);
    EXPECT_EQ(Graphics::currentFrame().shadedFragments, 0); // only counted while asked
}

class AntiAliasingTest : public gwtest::SceneRenderTest {
protected:
    void TearDown() override {
        Graphics::setAntiAliasing(Graphics::kAutomaticAntiAliasing);
        SceneRenderTest::TearDown();
    }
    /// Pixels of the red channel strictly between black and full: edges the rim only partly covers.
    static int partlyCovered(const Image& image) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const float r = image.pixel(x, y).r;
                n += r > 0.1f && r < 0.9f;
            }
        return n;
    }
};

// A portal rim, white on black, seen on the screen and in a render texture (a portal's view).
TEST_F(AntiAliasingTest, APortalRimsEdgeHasPartlyCoveredPixelsWithSamplesAndNoneWithout) {
    Graphics::setAntiAliasing(4);
    if (Graphics::antiAliasingSamples() < 2) GTEST_SKIP() << "the device offers no multisampling";
    Camera& cam = camera("Main Camera", {0, 0, -3});
    GameObject& rim = shape("Rim", {0, 0, 0}, Vector3(1.2f, 1.8f, 1), unlit(Color(1, 1, 1)), "portalrim");
    rim.transform().setRotation(math::euler({0, 0, 10}));
    auto texture = std::make_shared<RenderTexture>(96, 64, 24);
    struct Case {
        const char* target;
        std::function<Image()> draw;
    };
    const Case cases[] = {
        {"screen", [&] { return frame(); }},
        {"render texture",
         [&] {
             cam.targetTexture = texture;
             cam.render();
             cam.targetTexture = nullptr;
             return Graphics::readPixels(texture.get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Graphics::setAntiAliasing(4);
        const int smooth = partlyCovered(c.draw());
        EXPECT_GT(smooth, 20);
        Graphics::setAntiAliasing(1);
        EXPECT_EQ(partlyCovered(c.draw()), 0);
        cam.allowMSAA = false;
        Graphics::setAntiAliasing(4);
        EXPECT_EQ(partlyCovered(c.draw()), 0) << "a camera that does not allow it draws without";
        cam.allowMSAA = true;
    }
}

// A view smaller than the screen (a portal's, held to its resolution) draws into the corner of the screen's
// multisampled image instead of making its own again twice a frame, and looks just as when drawn alone.
TEST_F(AntiAliasingTest, AViewSmallerThanTheScreenSharesItsMultisampledImageAndLooksTheSame) {
    Graphics::setAntiAliasing(4);
    if (Graphics::antiAliasingSamples() < 2) GTEST_SKIP() << "the device offers no multisampling";
    Camera& screen = camera("Main Camera", {0, 0, -3});
    GameObject& rim = shape("Rim", {0, 0, 0}, Vector3(1.2f, 1.8f, 1), unlit(Color(1, 1, 1)), "portalrim");
    rim.transform().setRotation(math::euler({0, 0, 10}));
    Camera& view = camera("View", {0, 0, -3});
    auto texture = std::make_shared<RenderTexture>(48, 32, 24);
    view.targetTexture = texture;

    screen.setEnabled(false);
    frame();
    const Image alone = Graphics::readPixels(texture.get());
    EXPECT_GT(partlyCovered(alone), 10);
    screen.setEnabled(true);
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(Graphics::lastFrame().cameraRenders, 2);
    }
    EXPECT_EQ(Graphics::lastFrame().targetsMade, 0) << "a steady frame makes no target";
    EXPECT_GT(partlyCovered(Graphics::readPixels()), 20);
    EXPECT_TRUE(Graphics::readPixels(texture.get()).pixels == alone.pixels);
}

class SoftShadowTest : public gwtest::SceneRenderTest {};

// Around the shadow of a box on a floor, a hard shadow passes from shade to light within a map texel; a soft
// one through shades in between on a band a few times as wide.
TEST_F(SoftShadowTest, ASoftShadowEdgeIsABandOfShadesSeveralTimesAsWideAsAHardOne) {
    m_context->resize(192, 128);
    camera("Main Camera", {0.2f, 1.8f, -0.9f}, glm::normalize(Vector3(0, -1, 0.6f)));
    auto matte = standard(Color(1, 1, 1));
    matte->setFloat("_Glossiness", 0.0f);
    shape("Floor", {0, 0, 0}, Vector3(0.6f), matte, "plane");
    shape("Box", {0, 1, 0}, Vector3(0.5f), standard(Color(1, 0, 0)));
    scene().system<RenderSystem>().setAmbientLight(Color(0.2f, 0.2f, 0.2f));
    Light& l = light(glm::normalize(Vector3(0.3f, -1, 0.2f)));
    auto inBetween = [](const Image& image) {
        // Floor pixels neither in full shade (ambient and a fifth of the light) nor fully lit.
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Color p = image.pixel(x, y);
                if (p.r - p.g > 0.1f) continue; // the box itself
                n += p.g > 0.45f && p.g < 0.9f;
            }
        return n;
    };
    l.shadows = LightShadows::Hard;
    const Image hard = frame();
    l.shadows = LightShadows::Soft;
    const Image soft = frame();
    if (std::getenv("GW_RENDER_SHOTS")) {
        writePng("/tmp/gw_shadow_hard.png", hard);
        writePng("/tmp/gw_shadow_soft.png", soft);
    }
    const int hardEdge = inBetween(hard), softEdge = inBetween(soft);
    EXPECT_GE(softEdge, 40) << "hard: " << hardEdge;
    EXPECT_GE(softEdge, 2 * hardEdge);
}

} // namespace
