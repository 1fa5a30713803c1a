// The GL device layer: the headless context, drawing into the screen and render textures, depth buffers,
// full copies, read-back and screenshots.
#include "RenderTestContext.h"
#include "RenderTestUtil.h"
#include "ScratchDir.h"

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Device.h"
#include "engine/render/detail/Renderer.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using namespace engine;
using detail::Renderer;
using gwtest::colourNear;

// The tests drive Renderer's static functions, which act on whichever target is bound. The order
// is bindTarget, clear, beginIdentityView with that target's size, then drawQuad.
class DeviceTest : public gwtest::RenderTest {
protected:
    // Draws a quad covering the whole target at NDC depth z (identity view and projection).
    void drawQuad(Color colour, float z, float size = 2.0f) {
        // A size of 2 spans NDC -1 to 1 and fills the target, while a size of 1 spans -0.5 to 0.5.
        // An ASSERT failing in here leaves just this helper and the calling test goes on.
        Material m(Shader::find("Unlit/Color"));
        m.setColor(colour);
        ASSERT_TRUE(Renderer::bindMaterial(m));
        Renderer::drawMesh(*primitives::quad(), 0,
                           math::trs({0, 0, z}, math::identity(), Vector3(size, size, 1)));
    }

    // The fields other than the size keep their defaults, and drawQuad relies on those being
    // identity matrices so that its positions are NDC coordinates.
    void beginIdentityView(int width, int height) {
        detail::ViewUniforms view;
        view.targetWidth = width;
        view.targetHeight = height;
        Renderer::beginView(view);
    }
};

TEST_F(DeviceTest, HeadlessContextNamesItsRendererAndHasAScreen) {
    EXPECT_FALSE(m_context->rendererName().empty());
    EXPECT_TRUE(m_context->headless());
    EXPECT_EQ(Graphics::screenWidth(), 64);
    EXPECT_EQ(Graphics::screenHeight(), 64);
    // With no target given, readPixels reads the screen, so the image it returns has to follow the
    // new size.
    m_context->resize(40, 30);
    EXPECT_EQ(Graphics::readPixels().width, 40);
    EXPECT_EQ(Graphics::readPixels().height, 30);
}

TEST_F(DeviceTest, QuadDrawsIntoScreenAndIntoEveryRenderTextureDepth) {
    Renderer::bindTarget(nullptr);
    Renderer::clear(Color(0, 0, 0, 1), true);
    beginIdentityView(64, 64);
    // At size 1 the quad covers pixels 16 to 47 of 64 both ways, so the centre lies inside and (2,
    // 2) well outside.
    drawQuad(Color(1, 0, 0), 0.0f, 1.0f);
    const Image screen = Graphics::readPixels();
    // The quad covers the middle half; the corners keep the clear colour.
    EXPECT_TRUE(colourNear(gwtest::centre(screen), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(screen.pixel(2, 2), Color(0, 0, 0)));
    // The counts add up until endFrame, so they are read before the loop below draws more. The
    // clear is not counted as a draw, and one quad makes two triangles.
    EXPECT_EQ(Graphics::currentFrame().drawCalls, 1);
    EXPECT_EQ(Graphics::currentFrame().triangles, 2);

    // A depth of 0 means no depth buffer. The clear below still asks for depth to be cleared,
    // which must do no harm there.
    for (int depth : {0, 16, 24}) {
        SCOPED_TRACE(depth);
        RenderTexture target(32, 16, depth);
        Renderer::bindTarget(&target);
        Renderer::clear(Color(0, 0, 1, 1), true);
        beginIdentityView(32, 16);
        drawQuad(Color(0, 1, 0), 0.0f);
        // The test does not call create(): binding the target and drawing to it must have made its
        // storage.
        EXPECT_TRUE(target.isCreated());
        const Image pixels = Graphics::readPixels(&target);
        ASSERT_EQ(pixels.width, 32);
        ASSERT_EQ(pixels.height, 16);
        // Opposite corners show that the quad reaches the edges of a target that is neither square
        // nor the screen's size.
        EXPECT_TRUE(colourNear(pixels.pixel(0, 0), Color(0, 1, 0)));
        EXPECT_TRUE(colourNear(pixels.pixel(31, 15), Color(0, 1, 0)));
    }
}

TEST_F(DeviceTest, DepthBufferKeepsTheNearerQuadOnlyWhenThereIsOne) {
    struct Case {
        int depth;
        Color expected;
    };
    // The far quad is drawn last: with a depth buffer the near one stays in front.
    for (const Case& c : {Case{24, Color(1, 0, 0)}, Case{16, Color(1, 0, 0)}, Case{0, Color(0, 0, 1)}}) {
        SCOPED_TRACE(c.depth);
        RenderTexture target(8, 8, c.depth);
        Renderer::bindTarget(&target);
        Renderer::clear(Color(0, 0, 0, 1), true);
        beginIdentityView(8, 8);
        // In NDC a smaller z is nearer, so red at -0.5 is in front of blue at 0.5. Without a depth
        // buffer the last draw wins and the centre is blue.
        drawQuad(Color(1, 0, 0), -0.5f);
        drawQuad(Color(0, 0, 1), 0.5f);
        EXPECT_TRUE(colourNear(gwtest::centre(Graphics::readPixels(&target)), c.expected));
    }
}

TEST_F(DeviceTest, CopyTextureCopiesTheWholeImageScaledWhenSizesDiffer) {
    RenderTexture source(16, 16, 24);
    Renderer::bindTarget(&source);
    Renderer::clear(Color(0, 0, 0, 1), true);
    beginIdentityView(16, 16);
    // The yellow part covers pixels 4 to 11 of 16. Scaled down to 8 by 8 it covers 2 to 5, which
    // leaves the centre yellow and the corner black.
    drawQuad(Color(1, 1, 0), 0.0f, 1.0f); // yellow middle, black border

    RenderTexture same(16, 16, 16), smaller(8, 8, 0);
    Graphics::copyTexture(source, same);
    Graphics::copyTexture(source, smaller);
    EXPECT_EQ(Graphics::currentFrame().textureCopies, 2);

    const Image a = Graphics::readPixels(&source), b = Graphics::readPixels(&same);
    // At equal sizes the colours must match exactly, with no tolerance for filtering. The two
    // depth formats differ, which must not affect the colour copy.
    EXPECT_EQ(a.pixels, b.pixels);
    const Image s = Graphics::readPixels(&smaller);
    EXPECT_TRUE(colourNear(gwtest::centre(s), Color(1, 1, 0)));
    EXPECT_TRUE(colourNear(s.pixel(0, 0), Color(0, 0, 0)));

    // endFrame moves the running counts to lastFrame and starts the current ones again from zero.
    Graphics::endFrame();
    EXPECT_EQ(Graphics::lastFrame().textureCopies, 2);
    EXPECT_EQ(Graphics::currentFrame().textureCopies, 0);
}

TEST_F(DeviceTest, SwappedRenderTexturesTradeImagesThenDrawAndSampleWhatTheyHold) {
    // This one is held by a shared_ptr because the material further down takes it as its main
    // texture.
    auto a = std::make_shared<RenderTexture>(8, 8, 16);
    RenderTexture b(8, 8, 16);
    const auto fill = [](RenderTexture& target, Color colour) {
        Renderer::bindTarget(&target);
        Renderer::clear(colour, true);
    };
    const auto shown = [](RenderTexture& target) { return gwtest::centre(Graphics::readPixels(&target)); };
    fill(*a, Color(1, 0, 0, 1));
    fill(b, Color(0, 0, 1, 1));
    // The two objects stay where they are and trade the images beneath them, so whoever holds a
    // now sees what b was filled with.
    a->swapContents(b);
    EXPECT_TRUE(colourNear(shown(*a), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(shown(b), Color(1, 0, 0)));

    // Drawing after the swap must reach the image a now holds and leave b's red alone. If both
    // still shared an image, b would turn green too.
    fill(*a, Color(0, 1, 0, 1));
    EXPECT_TRUE(colourNear(shown(*a), Color(0, 1, 0)));
    EXPECT_TRUE(colourNear(shown(b), Color(1, 0, 0)));

    Material m(Shader::find("Unlit/Texture"));
    // Sampling must use the image a holds now, which is green. A texture handle kept from before
    // the swap would show red, the image that went to b.
    m.setMainTexture(a);
    Renderer::bindTarget(nullptr);
    Renderer::clear(Color(0, 0, 0, 1), true);
    beginIdentityView(64, 64);
    ASSERT_TRUE(Renderer::bindMaterial(m));
    Renderer::drawMesh(*primitives::quad(), 0, math::trs({}, math::identity(), Vector3(2, 2, 1)));
    EXPECT_TRUE(colourNear(gwtest::centre(Graphics::readPixels()), Color(0, 1, 0)));
}

TEST_F(DeviceTest, ReadPixelsClipsTheRectangleToTheImage) {
    RenderTexture target(10, 10, 0);
    // The arguments are x, y, width and height. From 8 a width of 5 would end at 13, and cutting
    // it at 10 leaves 2 pixels.
    EXPECT_EQ(Graphics::readPixels(&target, 8, 8, 5, 5).width, 2);
    EXPECT_EQ(Graphics::readPixels(&target, 8, 8, 5, 5).height, 2);
    // Column 10 is one past the last. In the next check, -6 plus 5 ends at -1, before column 0.
    // Both leave an empty image, not an error.
    EXPECT_TRUE(Graphics::readPixels(&target, 10, 0, 5, 5).empty());
    EXPECT_TRUE(Graphics::readPixels(&target, -6, 0, 5, 5).empty());
}

TEST_F(DeviceTest, ScreenshotWritesThePixelsOfTheScreenTopRowFirst) {
    Renderer::bindTarget(nullptr);
    Renderer::clear(Color(0, 0, 0, 1), true);
    beginIdentityView(64, 64);
    // A quad over the top half only: the PNG must show it at the top.
    Material m(Shader::find("Unlit/Color"));
    m.setColor(Color(0, 1, 1));
    ASSERT_TRUE(Renderer::bindMaterial(m));
    // A height of 1 centred at 0.5 spans NDC y from 0 to 1, which is rows 32 to 63 counted from
    // the bottom.
    Renderer::drawMesh(*primitives::quad(), 0, math::trs({0, 0.5f, 0}, math::identity(), Vector3(2, 1, 1)));

    const std::string path = testing_support::scratchPath("screenshot").string() + ".png";
    std::string error;
    ASSERT_TRUE(Graphics::saveScreenshot(path, &error)) << error;
    const ImageResult loaded = loadImage(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    // Image rows count upwards from the bottom, so row 60 below is near the top. Saving and
    // loading must agree on the row order for the pixels to come back equal.
    EXPECT_EQ(loaded.image.pixels, Graphics::readPixels().pixels);
    EXPECT_TRUE(colourNear(loaded.image.pixel(32, 60), Color(0, 1, 1)));
    std::filesystem::remove(path);

    // A failed save returns false and names the path in the message, so the caller can report it
    // as it is.
    EXPECT_FALSE(Graphics::saveScreenshot("/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

TEST_F(DeviceTest, AMultisampledTargetResolvesOnlyTheRectangleAsked) {
    detail::Device& device = detail::Device::current();
    RenderTexture into(8, 8, 0);
    // The target is created by hand because its framebuffer name is needed below. It is filled
    // with blue so that pixels the resolve leaves alone can be told apart.
    ASSERT_TRUE(into.create());
    Renderer::bindTarget(&into);
    Renderer::clear(Color(0, 0, 1, 1), true);
    bool complete = false;
    const RenderTargetHandle multisample = device.createMultisampleTarget(8, 8, 4, true, complete);
    ASSERT_TRUE(complete);
    // Nothing is bound in between: this red clear relies on createMultisampleTarget leaving its
    // new target bound. Had it hit the other target, the blue checks below would fail.
    device.clear(1, 0, 0, 1, true, true);
    const GLuint intoName = device.framebufferName(into.gpuTarget());
    // The rectangle starts at (2, 3) and is 4 wide and 2 high, so it covers columns 2 to 5 and
    // rows 3 to 4. The checks take two opposite corners inside it and three pixels just outside.
    device.resolveTarget(multisample, intoName, 2, 3, 4, 2);
    // The resolve leaves its destination bound, so drawing can carry on there without another
    // bind.
    EXPECT_EQ(device.boundFramebuffer(), intoName);
    const Image image = Graphics::readPixels(&into);
    EXPECT_TRUE(colourNear(image.pixel(2, 3), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(image.pixel(5, 4), Color(1, 0, 0)));
    EXPECT_TRUE(colourNear(image.pixel(1, 3), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(image.pixel(6, 4), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(image.pixel(2, 5), Color(0, 0, 1)));
    device.destroyTarget(multisample);
    EXPECT_FALSE(device.owns(multisample));
}

TEST_F(DeviceTest, ResourcesSurviveADetachAndAreRemadeForTheNextDevice) {
    RenderTexture target(8, 8, 16);
    auto mesh = primitives::quad();
    Graphics::detach();
    EXPECT_FALSE(Graphics::available());
    // With no device, creating fails, reading gives an empty image and copying does nothing. The
    // target object itself stays valid.
    EXPECT_FALSE(target.create());
    EXPECT_TRUE(Graphics::readPixels(&target).empty());
    Graphics::copyTexture(target, target);
    EXPECT_EQ(Graphics::lastFrame().drawCalls, 0);

    Graphics::attach(*m_context);
    // The same target object is used again under the new attachment, and its storage is made when
    // it is needed.
    Renderer::bindTarget(&target);
    Renderer::clear(Color(0, 0, 0, 1), true);
    beginIdentityView(8, 8);
    drawQuad(Color(1, 0, 1), 0.0f);
    EXPECT_TRUE(colourNear(gwtest::centre(Graphics::readPixels(&target)), Color(1, 0, 1)));
}

TEST_F(DeviceTest, WithoutAContextResourcesKeepTheirSizesAndNothingIsDrawnOrCounted) {
    Texture texture(Image(4, 2, Color(1, 0, 0)));
    RenderTexture target(8, 6, 16);
    Material m(Shader::find("Unlit/Color"));
    Graphics::detach();
    // A second detach in a row must be harmless.
    Graphics::detach();
    // The destructor attaches the context again however the test ends. Being declared after
    // texture, target and m, it runs before they are destroyed, so they are released with a device
    // present.
    struct Reattach {
        HeadlessGlContext* context;
        ~Reattach() { Graphics::attach(*context); }
    } reattach{m_context};

    EXPECT_EQ(Graphics::context(), nullptr);
    EXPECT_EQ(Graphics::screenWidth(), 0);
    EXPECT_EQ(Graphics::screenHeight(), 0);
    EXPECT_EQ(Graphics::maxTextureSize(), 0);
    // The sample count falls back to 1, not 0 like the sizes, since 1 means plain drawing without
    // multisampling.
    EXPECT_EQ(Graphics::antiAliasingSamples(), 1);
    Graphics::setFragmentCounting(true);
    EXPECT_FALSE(Graphics::fragmentCounting());

    // The GPU handles are empty, while the sizes below come from the objects themselves and need
    // no device.
    EXPECT_FALSE(texture.gpuTexture());
    EXPECT_FALSE(target.gpuTarget());
    EXPECT_FALSE(target.gpuTexture());
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(target.width(), 8);
    EXPECT_EQ(target.height(), 6);

    Renderer::bindTarget(&target);
    Renderer::clear(Color(1, 1, 1, 1), true);
    Renderer::clearDepth();
    beginIdentityView(8, 6);
    // The false result tells a caller there is nothing to draw with. The mesh is drawn below
    // regardless, to show that this is harmless and not counted.
    EXPECT_FALSE(Renderer::bindMaterial(m));
    EXPECT_FALSE(Renderer::drawFullscreen(m));
    Renderer::drawMesh(*primitives::quad(), 0, Matrix4(1.0f));
    RenderTexture other(8, 6, 16);
    Graphics::copyTexture(target, other);
    Graphics::finish();
    EXPECT_TRUE(Graphics::readPixels().empty());
    EXPECT_TRUE(Graphics::readPixels(&target, 0, 0, 2, 2).empty());
    const FrameStats frame = Graphics::currentFrame();
    EXPECT_EQ(frame.drawCalls, 0);
    EXPECT_EQ(frame.textureCopies, 0);
    EXPECT_EQ(frame.shadedFragments, 0);

    // The passes' own targets and state.
    detail::Device& device = detail::Device::current();
    // Each flag starts at the opposite of the value expected, so the checks prove that the calls
    // write it. The multisample call reports complete yet returns an empty handle, so the flag
    // alone does not show that a target exists.
    bool complete = false, ok = true;
    EXPECT_FALSE(device.createMultisampleTarget(8, 6, 4, true, complete));
    EXPECT_TRUE(complete);
    EXPECT_FALSE(device.createShadowTarget(64, ok));
    EXPECT_FALSE(ok);
    device.setScissor(0, 0, 2, 2);
    device.noScissor();
    device.setPolygonOffset(1.5f, 4.0f);
    device.noPolygonOffset();
    device.resolveTarget({}, 0, 0, 0, 8, 6);
    EXPECT_EQ(device.depthTextureName({}), 0u);
}

} // namespace
