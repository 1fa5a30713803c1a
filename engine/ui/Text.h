#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/text/TextLayout.h"

#include <memory>
#include <string>

namespace engine::ui {

class FontAsset;

/// Wrap breaks lines at the rect's width; Overflow lets lines run past its sides.
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };

/// A text label laid out in its rect. Rich-text colour tags (`<#RRGGBB>`, `<color=#RRGGBB>`, `</color>`
/// and the rest that parseRichText reads) colour parts of it; text outside tags has `color`. Glyphs are
/// rasterised at the size they show on screen and laid out in canvas units. Text taller than the rect
/// overflows it. Owned by its object.
class Text final : public Graphic {
    GW_REFLECT(Text);
    Text();
    ~Text() override;

    /// UTF-8, with colour tags when supportRichText is on.
    std::string text;
    /// None uses FontAsset::defaultFont().
    std::shared_ptr<FontAsset> font;
    /// Em height, canvas units.
    int fontSize = 14;
    /// Baseline distance as a multiple of the font's line height.
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    bool supportRichText = true;

    /// The layout as it will be drawn now (laid out again only when something it depends on changed);
    /// null when there is no font or RectTransform.
    const TextLayout* layout();
    /// Size the text needs: the widest line without wrapping, and the height of its lines.
    Vector2 preferredSize();

    void populate(detail::UiGeometry& out, const Canvas& root) override;

private:
    struct Key {
        std::string text;
        GlyphAtlas* atlas = nullptr;
        std::uint32_t atlasResizes = 0;
        Vector2 size{0, 0};
        int fontSize = 0;
        float lineSpacing = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrapMode wrap = HorizontalWrapMode::Wrap;
        bool rich = true;
        Color color;
        bool operator==(const Key&) const = default;
    };
    /// Em height in screen pixels that the glyphs are rasterised at.
    int pixelSize(const Canvas* root) const;

    std::shared_ptr<FontAsset> m_layoutFont;
    Key m_key;
    bool m_hasLayout = false;
    TextLayout m_layout;
};

} // namespace engine::ui
