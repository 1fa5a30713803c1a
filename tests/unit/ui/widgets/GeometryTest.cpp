/*
 * Builds a canvas's geometry from images and text and checks the resulting vertices, colours,
 * texture coordinates and batches. The tests set component fields directly and build again without
 * running a frame, so each build has to pick up the current values. A quad is four consecutive
 * vertices, with its minimum corner first and its maximum corner third. Positions are in screen
 * pixels, with the elements centred on (960, 540) until one test doubles the screen size.
 */
#include "UiFixture.h"

#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/detail/UiGeometry.h"
#include "engine/ui/text/GlyphAtlas.h"

#include <algorithm>

using namespace engine;
using namespace engine::ui;
using engine::ui::detail::UiGeometry;

namespace ui_test {
namespace {

class GeometryTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_canvas = &canvas();
    }
    // Starts from an empty UiGeometry each time, so vertex and batch counts belong to this build
    // alone.
    UiGeometry geometryOf(Canvas& c) {
        UiGeometry g;
        ui().buildGeometry(c, g);
        return g;
    }
    // The box is centred on the canvas, so a label 600 wide spans x 660 to 1260 at the usual
    // screen size.
    Text& label(const std::string& text, Vector2 size, int fontSize = 40) {
        GameObject& o = box("Label", m_canvas->gameObject(), {0.5f, 0.5f}, size);
        auto* t = o.addComponent<Text>();
        t->text = text;
        t->fontSize = fontSize;
        t->color = Color(1, 1, 1, 1);
        return *t;
    }
    Canvas* m_canvas = nullptr;
};

// One image setup with the screen and texture coordinates expected at two opposite corners of its
// quad.
struct FillCase {
    ImageType type;
    FillMethod method;
    int origin;
    float amount;
    Vector2 min, max, uvMin, uvMax;
};

// A horizontal fill of 0.25 keeps 200 * 0.25 = 50 px: from origin 0 that is x 860 to 910 with u 0
// to 0.25, from origin 1 it is x 1010 to 1060 with u 0.75 to 1. The texture is thus cut off, not
// squeezed. A Simple image ignores the amount, and an amount of 1.5 shows the same as 1.
TEST_F(GeometryTest, ImagesFillTheirRectOrThePartTheirFillAmountShows) {
    // A 200 x 100 image centred on the screen spans x 860..1060, y 490..590.
    const FillCase cases[] = {
        {ImageType::Simple, FillMethod::Horizontal, 0, 0.3f, {860, 490}, {1060, 590}, {0, 0}, {1, 1}},
        {ImageType::Filled, FillMethod::Horizontal, 0, 0.25f, {860, 490}, {910, 590}, {0, 0}, {0.25f, 1}},
        {ImageType::Filled, FillMethod::Horizontal, 1, 0.25f, {1010, 490}, {1060, 590}, {0.75f, 0}, {1, 1}},
        {ImageType::Filled, FillMethod::Vertical, 0, 0.5f, {860, 490}, {1060, 540}, {0, 0}, {1, 0.5f}},
        {ImageType::Filled, FillMethod::Horizontal, 0, 1.5f, {860, 490}, {1060, 590}, {0, 0}, {1, 1}},
    };
    ui::Image& img = imageBox("Img", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 100});
    img.color = Color(1, 0.5f, 0.25f, 0.5f);
    // The same image serves all the cases, so each one sets all four fields and nothing carries
    // over from the case before.
    for (const FillCase& k : cases) {
        img.imageType = k.type;
        img.fillMethod = k.method;
        img.fillOrigin = k.origin;
        img.fillAmount = k.amount;
        const UiGeometry g = geometryOf(*m_canvas);
        ASSERT_EQ(g.vertices().size(), 4u);
        const auto& v = g.vertices();
        EXPECT_EQ(Vector2(v[0].position), k.min);
        EXPECT_EQ(Vector2(v[2].position), k.max);
        EXPECT_EQ(v[0].uv, k.uvMin);
        EXPECT_EQ(v[2].uv, k.uvMax);
        // The vertex carries the image's colour as it is, without multiplying the 0.5 alpha into
        // the other channels.
        EXPECT_EQ(v[0].color, img.color);
    }
    img.fillAmount = 0;
    // The type must be Filled for the zero amount to count; the image then adds no quad at all,
    // rather than one of zero width.
    img.imageType = ImageType::Filled;
    EXPECT_TRUE(geometryOf(*m_canvas).empty());
}

TEST_F(GeometryTest, PreserveAspectFitsTheTextureInsideTheRect) {
    ui::Image& img = imageBox("Img", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 200});
    // A 4 x 2 texture is twice as wide as it is high, so in the 200 x 200 rect it takes the full
    // width and 100 px of height, centred at y 490 to 590. The engine:: prefix picks the pixel
    // image rather than the widget of the same name.
    img.texture = std::make_shared<Texture>(engine::Image(4, 2, Color(1, 1, 1, 1)));
    img.preserveAspect = true;
    const UiGeometry g = geometryOf(*m_canvas);
    ASSERT_EQ(g.vertices().size(), 4u);
    EXPECT_EQ(Vector2(g.vertices()[0].position), Vector2(860, 490));
    EXPECT_EQ(Vector2(g.vertices()[2].position), Vector2(1060, 590));
    EXPECT_EQ(g.batches()[0].key.texture, img.texture);
}

TEST_F(GeometryTest, QuadsFollowHierarchyOrderAndShareBatchesPerTexture) {
    ui::Image& back = imageBox("Back", m_canvas->gameObject(), {0.5f, 0.5f}, {400, 400});
    ui::Image& hidden = imageBox("Hidden", back.gameObject(), {0.5f, 0.5f}, {10, 10});
    ui::Image& front = imageBox("Front", m_canvas->gameObject(), {0.5f, 0.5f}, {100, 100});
    Text& t = label("Hi", {300, 100});
    hidden.gameObject().setActive(false);
    back.color = Color(1, 0, 0, 1);
    front.color = Color(0, 1, 0, 1);
    const UiGeometry g = geometryOf(*m_canvas);
    // Two untextured images share one batch; the text's glyphs another.
    ASSERT_EQ(g.batches().size(), 2u);
    // Two quads of 6 indices each; the inactive image would have made it 18.
    EXPECT_EQ(g.batches()[0].indexCount, 12u);
    EXPECT_EQ(g.batches()[0].key.texture, nullptr);
    EXPECT_NE(g.batches()[1].key.atlas, nullptr);
    EXPECT_EQ(g.vertices()[0].color, back.color);
    // Vertex 4 starts the second quad, so the later sibling follows the earlier one and is drawn
    // over it.
    EXPECT_EQ(g.vertices()[4].color, front.color);
    EXPECT_EQ(g.vertices().size(), 4u * 2 + 4u * t.layout()->quads.size());
}

TEST_F(GeometryTest, RichTextColoursTheTaggedGlyphsAndControlTintsApplyOnTop) {
    Text& t = label("Level <#E0C587>3</color>!", {600, 100});
    t.color = Color(1, 1, 1, 0.5f);
    const TextLayout* layout = t.layout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->characters, U"Level 3!");
    // The tag replaces only red, green and blue; the alpha stays the 0.5 of the text's own colour.
    // The tint then halves it, so the vertices end up with 0.25.
    const Color tag(0xE0 / 255.0f, 0xC5 / 255.0f, 0x87 / 255.0f, 0.5f);
    t.setTint(Color(1, 1, 1, 0.5f));
    const UiGeometry g = geometryOf(*m_canvas);
    // The loop below indexes vertices by quad, so a wrong count has to stop the test here.
    ASSERT_EQ(g.vertices().size(), 4 * layout->quads.size());
    for (std::size_t i = 0; i < layout->quads.size(); ++i) {
        // Goes through the quad's own character index, which counts characters without the markup,
        // so the check does not rely on every character having a quad.
        const char32_t ch = layout->characters[static_cast<std::size_t>(layout->quads[i].character)];
        const Color want = ch == U'3' ? tag : Color(1, 1, 1, 0.5f);
        const Color got = g.vertices()[4 * i].color;
        EXPECT_NEAR(got.r, want.r, 1e-5);
        EXPECT_NEAR(got.g, want.g, 1e-5);
        EXPECT_NEAR(got.b, want.b, 1e-5);
        EXPECT_NEAR(got.a, want.a * 0.5f, 1e-5) << "the tint's alpha multiplies in";
    }
}

TEST_F(GeometryTest, TextIsAlignedInItsRectAndRasterisedAtItsSizeOnScreen) {
    Text& t = label("Middle", {600, 200});
    t.alignment = TextAnchor::MiddleCenter;
    UiGeometry g = geometryOf(*m_canvas);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : g.vertices()) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    // Ink centred on the screen's centre within a few px (glyph side bearings differ).
    EXPECT_NEAR((minX + maxX) / 2, 960, 4);
    EXPECT_NEAR((minY + maxY) / 2, 540, 8);
    // At this screen size one canvas unit is one pixel, so font size 40 gives 40 px glyphs.
    EXPECT_EQ(static_cast<GlyphAtlas*>(g.batches()[0].key.atlas)->pixelSize(), 40);

    t.alignment = TextAnchor::UpperLeft;
    g = geometryOf(*m_canvas);
    // The rect's left edge is at 960 - 300 = 660; the 10 px of slack leaves room for the first
    // glyph's side bearing.
    EXPECT_GE(g.vertices()[0].position.x, 660);
    EXPECT_LT(g.vertices()[0].position.x, 670);

    // On a screen twice the reference size the same text is rasterised at twice the pixel size and
    // covers twice the screen distance.
    Screen::setFallbackSize(3840, 2160);
    g = geometryOf(*m_canvas);
    EXPECT_EQ(g.batches()[0].key.atlas->pixelSize(), 80);
    // The left edge doubles to 1320, and the slack doubles with it.
    EXPECT_GE(g.vertices()[0].position.x, 1320);
    EXPECT_LT(g.vertices()[0].position.x, 1340);
}

TEST_F(GeometryTest, TextLaysOutAgainOnlyWhenSomethingItDependsOnChanges) {
    Text& t = label("Same", {600, 100});
    const TextLayout* first = t.layout();
    ASSERT_TRUE(first);
    // Copied as a number, because later calls to layout() may change what the pointer refers to.
    const float width = first->lines.at(0).width;
    EXPECT_EQ(t.layout(), first);
    EXPECT_EQ(t.layout()->lines.at(0).width, width);
    // A plain field assignment with no call to announce it, so layout() itself has to notice that
    // the text differs.
    t.text = "Same, but longer";
    EXPECT_GT(t.layout()->lines.at(0).width, width);
    t.fontSize = 80;
    // Asks for the preferred size without calling layout() first, so this path too must see the
    // new font size.
    EXPECT_GT(t.preferredSize().y, 80);
}

} // namespace
} // namespace ui_test
