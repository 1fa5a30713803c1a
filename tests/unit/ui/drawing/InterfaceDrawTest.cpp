// Pixels of the interface drawn by the headless renderer: images over the camera's image, rich-text
// colours, and immediate-mode labels over the canvases.
#include "tests/render/RenderTestContext.h"
#include "tests/render/RenderTestUtil.h"

#include "SceneFixture.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Image.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/text/Font.h"

using namespace engine;
using namespace engine::ui;

namespace {

/// Draws one label in the top-left corner, as a frame-time overlay does.
class CornerLabel : public Component {
    GW_REFLECT(CornerLabel);
    std::string text = "\u2588\u2588";
    Color colour{1, 0, 0, 1};

protected:
    void onGUI() override {
        GuiStyle style;
        style.alignment = TextAnchor::UpperLeft;
        style.fontSize = 20;
        style.normal.textColor = colour;
        Gui::label(Rect(0, 0, static_cast<float>(Graphics::screenWidth()), 10), text, style);
    }
};
GW_DEFINE_TYPE(CornerLabel)
void CornerLabel::reflect(TypeBuilder<CornerLabel>&) {}

constexpr int kWidth = 128;
constexpr int kHeight = 64;

class InterfaceDrawTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        std::string error;
        m_context = gwtest::renderContext(&error);
        ASSERT_NE(m_context, nullptr) << error;
        m_context->resize(kWidth, kHeight);
        registerUiTypes();
        SceneFixture::SetUp();
        AssetStore::setMainRoot(gwtest::assetsFolder());
        FontAsset::setDefaultFont(nullptr);
        ASSERT_TRUE(FontAsset::defaultFont());
        // The screen starts black under a camera that clears to black.
        GameObject& cam = scene().createObject("Main Camera");
        auto* c = cam.addComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = Color(0, 0, 0, 1);
    }

    /// A root overlay canvas at one canvas unit per screen pixel.
    Canvas& canvas() {
        GameObject& o = scene().createObject("Canvas");
        o.addComponent<RectTransform>();
        auto* c = o.addComponent<Canvas>();
        c->uiScaleMode = ScaleMode::ConstantPixelSize;
        c->scaleFactor = 1;
        return *c;
    }
    /// A child with a pixel rect (x, y from the bottom left of the screen) and an image.
    ui::Image& image(GameObject& parent, Rect r, Color colour) {
        GameObject& o = scene().createObject("Image");
        o.transform().setParent(&parent.transform(), false);
        auto* rt = o.addComponent<RectTransform>();
        rt->setAnchorMin({0, 0});
        rt->setAnchorMax({0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta(r.size());
        rt->setAnchoredPosition(r.position());
        auto* img = o.addComponent<ui::Image>();
        img->color = colour;
        return *img;
    }
    engine::Image frame() {
        runFrames(1, 0.02f);
        return Graphics::readPixels();
    }

    HeadlessGlContext* m_context = nullptr;
};

TEST_F(InterfaceDrawTest, ImagesDrawOverTheCamerasImageWithTheirColourAlphaAndTexture) {
    Canvas& c = canvas();
    image(c.gameObject(), Rect(0, 0, 32, 64), Color(1, 0, 0, 1));
    image(c.gameObject(), Rect(32, 0, 32, 64), Color(1, 1, 1, 0.5f));
    // A texture two pixels high: red at the bottom row, green at the top; shown as is.
    engine::Image pixels(1, 2);
    pixels.setPixel(0, 0, Color(1, 0, 0, 1));
    pixels.setPixel(0, 1, Color(0, 1, 0, 1));
    auto texture = std::make_shared<Texture>(std::move(pixels));
    texture->setFilterMode(FilterMode::Point);
    image(c.gameObject(), Rect(64, 0, 32, 64), Color(1, 1, 1, 1)).texture = texture;

    const engine::Image shot = frame();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(16, 32), Color(1, 0, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(48, 32), Color(0.5f, 0.5f, 0.5f), 0.03f));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(80, 10), Color(1, 0, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(80, 54), Color(0, 1, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(112, 32), Color(0, 0, 0)));
}

TEST_F(InterfaceDrawTest, RichTextColourTagsShowInTheDrawnGlyphs) {
    auto font = FontAsset::defaultFont();
    ASSERT_TRUE(font->font().hasGlyph(U'\u2588'));
    Canvas& c = canvas();
    GameObject& o = scene().createObject("Label");
    o.transform().setParent(&c.transform(), false);
    auto* rt = o.addComponent<RectTransform>();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({0, 0});
    auto* text = o.addComponent<Text>();
    // Full blocks in the label's colour, then in tag colours (both tag spellings), then back.
    text->text = "\u2588<#00FF00>\u2588</color><color=#0000FF>\u2588</color>\u2588";
    text->color = Color(1, 0, 0, 1);
    text->fontSize = 30;
    text->alignment = TextAnchor::MiddleLeft;
    text->horizontalOverflow = HorizontalWrapMode::Overflow;

    const engine::Image shot = frame();
    const TextLayout* layout = text->layout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->quads.size(), 4u);
    const Color expected[] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 0, 0)};
    // The label fills the canvas, whose bottom-left is the screen's: quad positions are screen pixels.
    const Rect r = rt->rect();
    for (std::size_t i = 0; i < 4; ++i) {
        const GlyphQuad& q = layout->quads[i];
        const int x = static_cast<int>(r.x + kWidth / 2.0f + q.position.x + q.size.x / 2);
        const int y = static_cast<int>(r.y + kHeight / 2.0f + q.position.y + q.size.y / 2);
        EXPECT_TRUE(gwtest::colourNear(shot.pixel(x, y), expected[i]))
            << "glyph " << i << " at " << x << ", " << y;
    }
}

TEST_F(InterfaceDrawTest, ImmediateLabelsDrawInTheTopLeftOverTheInterface) {
    Canvas& c = canvas();
    image(c.gameObject(), Rect(0, 0, kWidth, kHeight), Color(0, 0, 1, 1));
    scene().createObject("Overlay").addComponent<CornerLabel>();
    const engine::Image shot = frame();
    // A full block 20 px high from the top edge: its middle is some 10 px below the top, near the left.
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(6, kHeight - 10), Color(1, 0, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(6, 10), Color(0, 0, 1)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(kWidth - 6, kHeight - 10), Color(0, 0, 1)));
}

TEST_F(InterfaceDrawTest, ACameraCanvasFillsItsCamerasView) {
    Canvas& c = canvas();
    c.renderMode = RenderMode::ScreenSpaceCamera;
    c.worldCamera = scene().findByPath("Main Camera")->getComponent<Camera>();
    c.planeDistance = 5;
    image(c.gameObject(), Rect(0, 0, kWidth / 2.0f, kHeight), Color(0, 1, 0, 1));
    const engine::Image shot = frame();
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(4, 4), Color(0, 1, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(kWidth / 2 - 4, kHeight - 4), Color(0, 1, 0)));
    EXPECT_TRUE(gwtest::colourNear(shot.pixel(kWidth / 2 + 4, kHeight / 2), Color(0, 0, 0)));
}

} // namespace

// Elements that cannot change a pixel cost no drawing, yet still take pointers; a canvas whose quads did
// not change is not uploaded again.
TEST_F(InterfaceDrawTest, InvisibleElementsAreNotDrawnButStillHitAndAnUnchangedCanvasIsNotUploaded) {
    Canvas& c = canvas();
    image(c.gameObject(), Rect(0, 0, 32, 64), Color(1, 0, 0, 1));
    frame();
    const int drawsWithOne = Graphics::lastFrame().drawCalls;
    auto& interface = scene().system<InterfaceSystem>();
    const int uploads = interface.meshUploads();

    struct Case {
        const char* what;
        Rect rect;
        Color colour;
    };
    const Case cases[] = {
        {"clear", Rect(0, 0, 128, 64), Color(0, 1, 0, 0)},
        {"empty", Rect(40, 10, 0, 20), Color(0, 1, 0, 1)},
        {"off screen", Rect(400, 10, 20, 20), Color(0, 1, 0, 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ui::Image& hidden = image(c.gameObject(), k.rect, k.colour);
        hidden.gameObject().setName("Hidden");
        const engine::Image shot = frame();
        EXPECT_EQ(Graphics::lastFrame().drawCalls, drawsWithOne);
        EXPECT_TRUE(gwtest::colourNear(shot.pixel(16, 32), Color(1, 0, 0)));
        EXPECT_EQ(interface.meshUploads(), uploads); // the same quads as before: no upload
        const Vector2 inside = k.rect.center();
        bool hit = false;
        for (const RaycastResult& r : interface.raycastAll(inside))
            hit |= r.gameObject == &hidden.gameObject();
        EXPECT_EQ(hit, k.rect.width > 0 && k.rect.height > 0) << "a rect with no area contains no point";
        scene().destroyImmediate(hidden.gameObject());
    }

    // A change that shows is uploaded once, then drawn from the upload.
    image(c.gameObject(), Rect(64, 0, 32, 64), Color(0, 0, 1, 1));
    EXPECT_TRUE(gwtest::colourNear(frame().pixel(80, 32), Color(0, 0, 1)));
    EXPECT_EQ(interface.meshUploads(), uploads + 1);
    frame();
    EXPECT_EQ(interface.meshUploads(), uploads + 1);
}
