/*
 * Lays out a string as textured quads in a rect whose origin is at the bottom-left with y up. Text
 * is split into coloured runs, then flattened into one item per shown character, with each glyph
 * looked up in the atlas. The items are broken into lines, the block of lines is aligned in the
 * rect, and a pen walks each line emitting quads. Glyph lookups must all come before the uvs,
 * since a lookup can resize the atlas and uvs depend on its size.
 */
#include "engine/ui/text/TextLayout.h"

#include "engine/core/Assert.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/RichText.h"
#include "engine/ui/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Slack for comparing a line's width with the rect's, so that a rect sized to its text keeps it on one line.
constexpr float kFitSlack = 1e-3f;
constexpr int kTabWidthInSpaces = 4;

// One shown character. Items run parallel to TextLayout::characters, so an index into one is valid
// for the other.
struct Item {
    char32_t codepoint = 0;
    Color color;
    const Glyph* glyph = nullptr; // none for '\n'
    float advance = 0;            // scaled
};

// Half-open range of items making up a line. The width ends at the last non-space glyph.
struct Span {
    int begin = 0;
    int end = 0;
    float width = 0;
};

bool isBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Halves round up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
float snap(float v, bool on) {
    return on ? std::floor(v + 0.5f) : v;
}

// Splits items into lines greedily. It keeps references, so the items and the atlas must outlive
// it.
class LineBreaker {
public:
    LineBreaker(const std::vector<Item>& items, const GlyphAtlas& atlas, float scale)
        : m_items(items), m_atlas(atlas), m_scale(scale) {}

    float kerning(const Item* previous, const Item& item) const {
        // The first item of a line has no predecessor, and a line feed has no glyph; neither is
        // kerned.
        if (!previous || !previous->glyph || !item.glyph) return 0;
        return m_atlas.kerning(previous->glyph->index, item.glyph->index) * m_scale;
    }

    // Returns at least one span, and text ending in '\n' yields a final empty one: "a\n" gives
    // [0,1) and [2,2).
    std::vector<Span> lines(float maxWidth) const {
        std::vector<Span> out;
        const int n = static_cast<int>(m_items.size());
        int start = 0;
        for (;;) {
            // The pen includes spaces, while ink stops at the last visible advance, so trailing
            // spaces do not shift centred or right-aligned lines.
            float pen = 0;
            float ink = 0;
            bool anyInk = false;
            int lastSpace = -1;
            float inkBeforeSpace = 0;
            const Item* previous = nullptr;
            bool broke = false;
            for (int i = start; i < n; ++i) {
                const Item& item = m_items[static_cast<std::size_t>(i)];
                if (item.codepoint == U'\n') {
                    out.push_back({start, i, ink});
                    start = i + 1;
                    broke = true;
                    break;
                }
                const bool space = isBreakingSpace(item.codepoint);
                const float next = pen + kerning(previous, item) + item.advance;
                // Spaces may hang past the edge; the first glyph of a line always stays, so a line
                // narrower than one glyph still makes progress.
                if (!space && i > start && next > maxWidth + kFitSlack) {
                    // With advances of 10 and a width of 35, "aa bb" overflows at the first b
                    // (40). The line becomes [0,2) with width 20, and scanning restarts at item 3
                    // with a fresh pen.
                    if (lastSpace >= 0) {
                        out.push_back({start, lastSpace, inkBeforeSpace});
                        start = lastSpace + 1;
                    } else {
                        // No space to break at, so the word is split before this item, which opens
                        // the next line.
                        out.push_back({start, i, ink});
                        start = i;
                    }
                    broke = true;
                    break;
                }
                // Leading spaces are not break points, as breaking there would give a line without
                // ink. In a series of spaces the last one becomes the break; the earlier ones stay
                // in the line's character range but not in its width.
                if (space && anyInk) {
                    lastSpace = i;
                    inkBeforeSpace = ink;
                }
                pen = next;
                if (!space) {
                    ink = pen;
                    anyInk = true;
                }
                previous = &item;
            }
            if (!broke) {
                out.push_back({start, n, ink});
                return out;
            }
        }
    }

private:
    const std::vector<Item>& m_items;
    const GlyphAtlas& m_atlas;
    float m_scale;
};

} // namespace

TextLayout layoutText(GlyphAtlas& atlas, std::string_view utf8, const TextLayoutSettings& settings) {
    GW_ASSERT(settings.fontSize > 0, "layoutText(): font size must be positive");
    TextLayout layout;
    // Written as a negated comparison so that a NaN font size also returns an empty layout.
    if (utf8.empty() || !(settings.fontSize > 0)) {
        layout.atlasResizeCount = atlas.resizeCount();
        return layout;
    }
    // Converts atlas pixels to layout units: font size 14 with a 28 px atlas gives 0.5.
    const float scale = settings.fontSize / static_cast<float>(atlas.pixelSize());

    std::vector<TextRun> runs;
    if (settings.richText)
        runs = parseRichText(utf8, settings.color);
    else
        runs.push_back({decodeUtf8(utf8), settings.color});

    // Every glyph is looked up before any uv is worked out: a lookup may grow the atlas.
    std::vector<Item> items;
    const float tabAdvance = atlas.glyph(U' ').advance * scale * kTabWidthInSpaces;
    for (const TextRun& run : runs) {
        for (char32_t c : run.text) {
            Item item;
            item.codepoint = c;
            item.color = run.color;
            if (c == U'\t') {
                // The space glyph stands in so that the item has a valid glyph for kerning and for
                // the quad loop, which dereferences it.
                item.glyph = &atlas.glyph(U' ');
                item.advance = tabAdvance;
            } else if (c != U'\n') {
                // Skipped characters appear in neither items nor characters, so "\r\n" acts as a
                // single line break.
                if (c < 0x20 || c == 0x7F) continue;
                item.glyph = &atlas.glyph(c);
                item.advance = item.glyph->advance * scale;
            }
            items.push_back(item);
            layout.characters.push_back(c);
        }
    }
    // No glyph is looked up past this point, so the count matches the atlas size used for the uvs
    // below.
    layout.atlasResizeCount = atlas.resizeCount();
    if (items.empty()) return layout;

    const LineBreaker breaker(items, atlas, scale);
    const float unbounded = std::numeric_limits<float>::infinity();
    const std::vector<Span> spans = breaker.lines(settings.wordWrap ? settings.size.x : unbounded);

    float widest = 0;
    // The preferred width is measured without wrapping, so it does not depend on the current rect
    // width. With wrapping off, the spans already are the unbounded ones.
    for (const Span& span : settings.wordWrap ? breaker.lines(unbounded) : spans)
        widest = std::max(widest, span.width);

    const float ascent = atlas.ascent() * scale;
    const float descent = atlas.descent() * scale;
    const float step = atlas.lineHeight() * scale * settings.lineSpacing;
    const float blockHeight = ascent - descent + static_cast<float>(spans.size() - 1) * step;
    layout.preferredSize = {widest, blockHeight};

    // Height of the block's top edge above the rect's bottom. In a rect 100 high, a block of 56
    // centred has its top at 78, leaving 22 on either side.
    float top = settings.size.y;
    if (settings.vertical == VerticalAlignment::Middle)
        top = (settings.size.y + blockHeight) * 0.5f;
    else if (settings.vertical == VerticalAlignment::Bottom)
        top = blockHeight;

    const float invWidth = 1.0f / static_cast<float>(atlas.width());
    const float invHeight = 1.0f / static_cast<float>(atlas.height());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Span& span = spans[k];
        TextLine line;
        line.firstCharacter = span.begin;
        line.characterCount = span.end - span.begin;
        line.width = span.width;
        // The offset goes negative when a line is wider than the rect: centred text then overflows
        // both sides equally, right-aligned text the left one.
        float x = 0;
        if (settings.horizontal == HorizontalAlignment::Center)
            x = (settings.size.x - span.width) * 0.5f;
        else if (settings.horizontal == HorizontalAlignment::Right)
            x = settings.size.x - span.width;
        // Only the line's origin is snapped. The pen stays fractional, so rounding does not build
        // up along the line.
        line.x = snap(x, settings.pixelSnap);
        line.baseline = snap(top - ascent - static_cast<float>(k) * step, settings.pixelSnap);
        layout.lines.push_back(line);

        float pen = 0;
        const Item* previous = nullptr;
        for (int i = span.begin; i < span.end; ++i) {
            const Item& item = items[static_cast<std::size_t>(i)];
            // The same kerning the line breaker measured with, so the quads agree with the line's
            // width. Resetting the predecessor for each line prevents kerning across a break.
            pen += breaker.kerning(previous, item);
            previous = &item;
            // Never null here, because spans exclude the '\n' items.
            const Glyph& g = *item.glyph;
            if (g.width > 0 && g.height > 0 && item.codepoint != U'\t') {
                GlyphQuad quad;
                // The bottom edge is the bearing less the height: a bearingY of 8 and height of 10
                // reach 2 px below the baseline, before scaling.
                quad.position = {line.x + pen + static_cast<float>(g.bearingX) * scale,
                                 line.baseline + static_cast<float>(g.bearingY - g.height) * scale};
                quad.size = {static_cast<float>(g.width) * scale, static_cast<float>(g.height) * scale};
                quad.uvBottomLeft = {static_cast<float>(g.atlasX) * invWidth,
                                     static_cast<float>(g.atlasY + g.height) * invHeight};
                quad.uvTopRight = {static_cast<float>(g.atlasX + g.width) * invWidth,
                                   static_cast<float>(g.atlasY) * invHeight};
                quad.color = item.color;
                quad.character = i;
                layout.quads.push_back(quad);
            }
            // Applied even when no quad was made, so spaces, tabs and glyphs without atlas room
            // still take up their width.
            pen += item.advance;
        }
    }
    return layout;
}

} // namespace engine
