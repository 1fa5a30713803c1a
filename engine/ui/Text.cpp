/*
 * Turns a string into coloured glyph quads for a canvas. layout() picks the font's atlas for the
 * size the text has on screen and reuses its cached result while the inputs stay equal.
 * preferredSize() and populate() both go through it, so whichever runs first after a change pays
 * for the new layout. populate() then moves the quads from the rect to world space and adds them
 * under the atlas they were laid out with.
 */
#include "engine/ui/Text.h"

#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/UiGeometry.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

GW_DEFINE_TYPE(Text)
void Text::reflect(TypeBuilder<Text>& b) {
    b.base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("lineSpacing", &Text::lineSpacing)
        .field("alignment", &Text::alignment)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("supportRichText", &Text::supportRichText);
}

Text::Text() {
    color = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1.0f);
}
Text::~Text() = default;

int Text::pixelSize(const Canvas* root) const {
    // Screen pixels per canvas unit at this element: the canvas scale times any scaling below the canvas.
    float perUnit = 1.0f;
    if (root) {
        const float canvasScale = std::abs(root->transform().lossyScale().y);
        const float ownScale = std::abs(transform().lossyScale().y);
        // Dividing by the canvas's scale leaves only the scaling below it, as
        // effectiveScaleFactor() already counts the canvas itself. With factor 2, canvas scale 2
        // and own scale 3, perUnit is 2 * 1.5 = 3, so fontSize 14 gives 42 pixels. A canvas scaled
        // to zero would divide by zero, hence the fallback of 1.
        perUnit = root->effectiveScaleFactor() * (canvasScale > 0 ? ownScale / canvasScale : 1.0f);
    }
    // Font::atlas() asserts this same range; text scaled down to nothing would otherwise round to
    // 0.
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * perUnit)), 1, 1024);
}

const TextLayout* Text::layout() {
    RectTransform* rt = rectTransform();
    std::shared_ptr<FontAsset> f = font ? font : FontAsset::defaultFont();
    if (!rt || !f || fontSize <= 0) return nullptr;
    GlyphAtlas& atlas = f->font().atlas(pixelSize(canvas()));
    // resizeCount() belongs in the key because another text may grow the shared atlas, after which
    // the cached uvs no longer fit it.
    Key key{text,        &atlas,    atlas.resizeCount(), rt->rect().size(), fontSize,
            lineSpacing, alignment, horizontalOverflow,  supportRichText,   color};
    if (m_hasLayout && key == m_key && f == m_layoutFont) return &m_layout;
    TextLayoutSettings s;
    s.size = key.size;
    s.fontSize = static_cast<float>(fontSize);
    s.horizontal = horizontalOf(alignment);
    s.vertical = verticalOf(alignment);
    s.wordWrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    s.lineSpacing = lineSpacing;
    s.color = color;
    s.richText = supportRichText;
    m_layout = layoutText(atlas, text, s);
    // Laying out may have grown the atlas; remember the count the uvs were made for.
    key.atlasResizes = m_layout.atlasResizeCount;
    m_key = std::move(key);
    m_layoutFont = f;
    m_hasLayout = true;
    return &m_layout;
}

Vector2 Text::preferredSize() {
    const TextLayout* l = layout();
    return l ? l->preferredSize : Vector2(0, 0);
}

void Text::populate(detail::UiGeometry& out, const Canvas&) {
    const TextLayout* l = layout();
    if (!l || l->quads.empty()) return;
    const Rect r = rectTransform()->rect();
    const Matrix4& m = transform().localToWorldMatrix();
    // Glyph colours already carry the text colour and the tag colours; the control tint and fade go on top.
    const Color t = tint();
    const float fade = fadeAlpha();
    detail::UiTextureKey key;
    // Read these only after layout() has returned a result: it has then set or confirmed both, so
    // they name the atlas the quads' uvs refer to.
    key.atlas = m_key.atlas;
    key.font = m_layoutFont;
    for (const GlyphQuad& q : l->quads) {
        const float x0 = r.x + q.position.x, y0 = r.y + q.position.y;
        const float x1 = x0 + q.size.x, y1 = y0 + q.size.y;
        // Bottom left, top left, top right, bottom right: addQuad() pairs the uvs with the corners
        // in this order.
        const Vector3 corners[4] = {Vector3(m * Vector4(x0, y0, 0, 1)), Vector3(m * Vector4(x0, y1, 0, 1)),
                                    Vector3(m * Vector4(x1, y1, 0, 1)), Vector3(m * Vector4(x1, y0, 0, 1))};
        const Color g(q.color.r * t.r, q.color.g * t.g, q.color.b * t.b, q.color.a * t.a * fade);
        out.addQuad(corners, q.uvBottomLeft, q.uvTopRight, g, key);
    }
}

} // namespace engine::ui
