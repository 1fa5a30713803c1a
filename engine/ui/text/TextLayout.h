#pragma once
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GlyphAtlas;

/// Where lines sit across the rect.
enum class HorizontalAlignment { Left, Center, Right };
/// Where the block of lines sits up and down the rect.
enum class VerticalAlignment { Top, Middle, Bottom };

/// How to lay a string out. Lengths are in layout units (canvas pixels for interface text).
struct TextLayoutSettings {
    /// Width and height of the rect the text is laid out in.
    Vector2 size{0, 0};
    /// Em height of the text. Glyphs come from the atlas given to `layoutText`, scaled by
    /// fontSize / atlas pixel size, so a canvas can rasterise at its screen scale and lay out in its own
    /// units.
    float fontSize = 14;
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    /// Breaks lines at spaces (or inside a word longer than the rect) to stay within the rect's width.
    /// Without it only '\n' breaks lines and long lines run past the rect's sides.
    bool wordWrap = false;
    /// Baseline-to-baseline distance as a multiple of the font's own line height.
    float lineSpacing = 1;
    /// Colour of text outside colour tags.
    Color color{1, 1, 1, 1};
    /// Reads colour tags (see parseRichText); off shows tags as typed.
    bool richText = true;
    /// Puts each line's origin on a whole unit, so that at scale 1 glyphs land on the pixel grid.
    bool pixelSnap = true;
};

/// One glyph to draw: a rectangle in the layout rect's space (origin at its bottom-left, y up) and the
/// part of the atlas it shows.
struct GlyphQuad {
    /// Bottom-left corner.
    Vector2 position{0, 0};
    /// Width and height.
    Vector2 size{0, 0};
    /// Atlas uv at the quad's bottom-left and top-right corners; v = 0 is the atlas's first row, as
    /// uploaded by glTexImage2D, so the bottom-left's v is the larger.
    Vector2 uvBottomLeft{0, 0};
    Vector2 uvTopRight{0, 0};
    Color color;
    /// Index of the character it draws in `TextLayout::characters`.
    int character = 0;
};

/// One laid-out line.
struct TextLine {
    /// First character of the line in `TextLayout::characters`, and how many follow (the '\n' or the
    /// space the line was broken at is not counted).
    int firstCharacter = 0;
    int characterCount = 0;
    /// Width of the line's ink, trailing spaces left out.
    float width = 0;
    /// Left end of the line's origin, after alignment.
    float x = 0;
    /// Height of the baseline above the rect's bottom.
    float baseline = 0;
};

/// Result of laying out a string.
struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<TextLine> lines;
    /// The characters shown, tags removed, in order; lines and quads index into it.
    std::u32string characters;
    /// Width of the widest line when only '\n' breaks lines, and height of the block of lines as laid
    /// out (so with wrapping it follows the rect's width): what a fitter needs to size the rect to the text.
    Vector2 preferredSize{0, 0};
    /// The atlas's `resizeCount()` when the uvs were worked out; lay out again once it has moved on.
    std::uint32_t atlasResizeCount = 0;
};

/// Lays out UTF-8 text in a rect. Glyphs missing from the atlas are added to it, so the atlas may be dirty
/// afterwards. A line's block runs from the font's ascent above its first baseline to its descent below the
/// last; text taller or wider than the rect overflows it rather than being cut. Tabs advance four spaces;
/// other control characters but '\n' are skipped. Kerning applies between neighbours on a line.
TextLayout layoutText(GlyphAtlas& atlas, std::string_view utf8, const TextLayoutSettings& settings);

} // namespace engine
