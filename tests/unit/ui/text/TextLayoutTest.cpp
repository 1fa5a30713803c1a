/*
 * Checks layoutText, which turns a string and its settings into lines, placed glyph quads with
 * atlas coordinates, and a preferred size. The fixture holds a font, one of its atlases and a
 * settings object that tests change before they call layout(). Expected positions are worked out
 * from the atlas's own metrics instead of being written down as pixel values. Layout y runs up
 * from the bottom of the rect, while atlas rows run down.
 */
#include "engine/ui/text/TextLayout.h"

#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/Utf8.h"
#include "tests/unit/ui/text/TextTestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

// Used both as the atlas's pixel size and as the font size, so glyphs are laid out at a scale of 1
// and positions compare directly with glyph metrics.
constexpr int kPixelSize = 32;

class TextLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        FontLoadResult result = Font::load(test::shippedFontPath());
        ASSERT_TRUE(result.ok()) << result.error;
        font = result.font;
        atlas = &font->atlas(kPixelSize);
        settings.size = {1000, 100};
        settings.fontSize = kPixelSize;
    }

    // Reads the settings as they stand at the call, so a test must change them first.
    TextLayout layout(std::string_view text) { return layoutText(*atlas, text, settings); }

    /// Width of one unwrapped line of text.
    float measure(std::string_view text) {
        // Works on a copy, so turning wrapping off does not reach the test's own settings. The
        // font size is still the test's current one, so widths must be measured before a test
        // changes it.
        TextLayoutSettings s = settings;
        s.wordWrap = false;
        const TextLayout l = layoutText(*atlas, text, s);
        EXPECT_EQ(l.lines.size(), 1u) << text;
        // The expectation above does not stop the function, so a layout without lines has to be
        // caught before indexing.
        return l.lines.empty() ? 0 : l.lines[0].width;
    }

    /// Pen advance of a pair of characters drawn side by side.
    float pairAdvance(char32_t a, char32_t b) {
        const Glyph& ga = atlas->glyph(a);
        const Glyph& gb = atlas->glyph(b);
        // Leaves out the second character's advance; callers add it when they need the full width
        // of the pair.
        return ga.advance + atlas->kerning(ga.index, gb.index);
    }

    // Line ranges count characters, not bytes, so each line is cut from the UTF-32 text before it
    // is encoded. Tags and the newlines between lines do not appear in the result.
    static std::vector<std::string> lineTexts(const TextLayout& l) {
        std::vector<std::string> out;
        for (const TextLine& line : l.lines)
            out.push_back(encodeUtf8(std::u32string_view(l.characters)
                                         .substr(static_cast<std::size_t>(line.firstCharacter),
                                                 static_cast<std::size_t>(line.characterCount))));
        return out;
    }

    std::shared_ptr<Font> font;
    // Points at an atlas obtained from the font above, which the fixture keeps for the whole test.
    GlyphAtlas* atlas = nullptr;
    TextLayoutSettings settings;
};

TEST_F(TextLayoutTest, PenAdvancesByGlyphAdvancesAndKerning) {
    const std::u32string text = U"Tov AVA";
    const TextLayout l = layout(encodeUtf8(text));
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.quads.size(), 6u); // the space draws nothing

    // Replays the layout with a pen of its own. q counts only drawn glyphs, while a quad's
    // character counts every character: the A after the space is quad 3 but character 4.
    float pen = 0;
    std::size_t q = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = atlas->glyph(text[i]);
        if (g.width > 0) {
            const GlyphQuad& quad = l.quads[q++];
            EXPECT_EQ(quad.character, static_cast<int>(i));
            EXPECT_FLOAT_EQ(quad.position.x, pen + static_cast<float>(g.bearingX)) << "character " << i;
            // A quad's position is its bottom-left corner, so the box height is taken from the
            // bearing of its top.
            EXPECT_FLOAT_EQ(quad.position.y, l.lines[0].baseline + static_cast<float>(g.bearingY - g.height));
            EXPECT_FLOAT_EQ(quad.size.x, static_cast<float>(g.width));
            EXPECT_FLOAT_EQ(quad.size.y, static_cast<float>(g.height));
        }
        // The last character has nothing to kern against and adds its plain advance. The line's
        // width therefore ends at the pen, not at the edge of the ink.
        pen += i + 1 < text.size() ? pairAdvance(text[i], text[i + 1]) : g.advance;
    }
    EXPECT_FLOAT_EQ(l.lines[0].width, pen);
    // The kerned pairs really are tighter than their plain advances.
    EXPECT_LT(measure("AV"), atlas->glyph(U'A').advance + atlas->glyph(U'V').advance);
    EXPECT_LT(measure("To"), atlas->glyph(U'T').advance + atlas->glyph(U'o').advance);
    EXPECT_FLOAT_EQ(l.preferredSize.x, pen);
}

TEST_F(TextLayoutTest, YRunsUpFromTheRectBottom) {
    settings.size = {300, 120};
    const TextLayout top = layout("Hg");
    ASSERT_EQ(top.quads.size(), 2u);
    const GlyphQuad& h = top.quads[0];
    const GlyphQuad& g = top.quads[1];
    // The capital stands on the baseline; the descender hangs below it.
    EXPECT_FLOAT_EQ(h.position.y, top.lines[0].baseline);
    EXPECT_LT(g.position.y, top.lines[0].baseline);
    EXPECT_LE(h.position.y + h.size.y, 120.0f);
    // The baseline lies one ascent below the top edge, give or take a pixel of rounding, so the
    // top of the H must be above that.
    EXPECT_GT(h.position.y + h.size.y, 120.0f - atlas->ascent() - 1);

    settings.vertical = VerticalAlignment::Bottom;
    const TextLayout bottom = layout("Hg");
    // With bottom alignment the descender ends close to y 0; the range leaves room for rounding of
    // the baseline and of the font's descent.
    EXPECT_GE(bottom.quads[1].position.y, -1.0f);
    EXPECT_LT(bottom.quads[1].position.y, 2.0f);
}

struct AlignmentCase {
    HorizontalAlignment horizontal;
    VerticalAlignment vertical;
};

class TextAlignment : public TextLayoutTest, public testing::WithParamInterface<AlignmentCase> {};

TEST_P(TextAlignment, PlacesLinesAndBlockInTheRect) {
    // Odd sizes let centred positions fall on half pixels, so the rounding to whole pixels is put
    // to the test.
    settings.size = {401, 201};
    settings.horizontal = GetParam().horizontal;
    settings.vertical = GetParam().vertical;
    const TextLayout l = layout("Hi\nwide line");
    ASSERT_EQ(l.lines.size(), 2u);

    const float ascent = atlas->ascent();
    // Two lines take one ascent, one descent and one line step; descent is negative, so it is
    // subtracted. With 30, -8 and 38 the block is 76 high.
    const float block = ascent - atlas->descent() + atlas->lineHeight();
    EXPECT_FLOAT_EQ(l.preferredSize.y, block);
    // Height of the block's top edge above the rect's bottom. For a block of 76 it is 201 at Top,
    // 138.5 at Middle and 76 at Bottom.
    float top = 201;
    if (settings.vertical == VerticalAlignment::Middle) top = (201 + block) / 2;
    if (settings.vertical == VerticalAlignment::Bottom) top = block;

    for (std::size_t k = 0; k < 2; ++k) {
        const TextLine& line = l.lines[k];
        float x = 0;
        if (settings.horizontal == HorizontalAlignment::Center) x = (401 - line.width) / 2;
        if (settings.horizontal == HorizontalAlignment::Right) x = 401 - line.width;
        EXPECT_FLOAT_EQ(line.x, std::floor(x + 0.5f)) << "line " << k;
        EXPECT_FLOAT_EQ(line.baseline,
                        std::floor(top - ascent - static_cast<float>(k) * atlas->lineHeight() + 0.5f))
            << "line " << k;
    }
    // The first quad of each line starts at its line's origin plus the glyph's bearing.
    EXPECT_FLOAT_EQ(l.quads[0].position.x, l.lines[0].x + static_cast<float>(atlas->glyph(U'H').bearingX));
    // Quads 0 and 1 are the two letters of the first line and the newline draws nothing, so quad 2
    // is the w.
    EXPECT_FLOAT_EQ(l.quads[2].position.x, l.lines[1].x + static_cast<float>(atlas->glyph(U'w').bearingX));
}

// The nine pairs of three horizontal and three vertical alignments.
INSTANTIATE_TEST_SUITE_P(
    All, TextAlignment,
    testing::Values(AlignmentCase{HorizontalAlignment::Left, VerticalAlignment::Top},
                    AlignmentCase{HorizontalAlignment::Center, VerticalAlignment::Top},
                    AlignmentCase{HorizontalAlignment::Right, VerticalAlignment::Top},
                    AlignmentCase{HorizontalAlignment::Left, VerticalAlignment::Middle},
                    AlignmentCase{HorizontalAlignment::Center, VerticalAlignment::Middle},
                    AlignmentCase{HorizontalAlignment::Right, VerticalAlignment::Middle},
                    AlignmentCase{HorizontalAlignment::Left, VerticalAlignment::Bottom},
                    AlignmentCase{HorizontalAlignment::Center, VerticalAlignment::Bottom},
                    AlignmentCase{HorizontalAlignment::Right, VerticalAlignment::Bottom}));

TEST_F(TextLayoutTest, TrailingSpacesDoNotShiftAlignment) {
    settings.horizontal = HorizontalAlignment::Right;
    const TextLayout padded = layout("ab   ");
    const TextLayout bare = layout("ab");
    // Trailing spaces are left out of the line's width. Were they counted, the right-aligned
    // letters would sit further left than in the bare text.
    EXPECT_FLOAT_EQ(padded.lines[0].width, bare.lines[0].width);
    EXPECT_FLOAT_EQ(padded.quads[1].position.x, bare.quads[1].position.x);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndInsideLongWords) {
    settings.wordWrap = true;
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // Taken as an exact fit: at this width two words share a line, and at one unit less each word
    // goes on its own.
    const float twoWords = measure("aaa aaa");
    // A break at a space drops that one space, so three spaces between words leave two on the
    // first line. A word too long for a line is moved to a new one and then split, but leading
    // spaces alone are no place to break, which gives "  abcd" and not a blank line. A final
    // newline opens an empty line. At a width of 1 each line still takes one character, so the
    // layout always advances.
    const Case cases[] = {
        {"aaa aaa aaa", twoWords, {"aaa aaa", "aaa"}},
        {"aaa aaa aaa", twoWords - 1, {"aaa", "aaa", "aaa"}},
        {"aaa aaa aaa", 10000, {"aaa aaa aaa"}},
        {"abcdefghij", measure("abcde"), {"abcde", "fghij"}},
        {"aaa abcdefghij", measure("abcde"), {"aaa", "abcde", "fghij"}},
        {"  abcdefghij", measure("abcde"), {"  abcd", "efghij"}},
        {"aaa   bbb", measure("aaa") + 1, {"aaa  ", "bbb"}},
        {"aaa aaa\naaa aaa", twoWords - 1, {"aaa", "aaa", "aaa", "aaa"}},
        {"aaa aaa\naaa aaa", twoWords, {"aaa aaa", "aaa aaa"}},
        {"a\nb", 10000, {"a", "b"}},
        {"a\n", 10000, {"a", ""}},
        {"\n\n", 10000, {"", "", ""}},
        {"abc", 1, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        settings.size.x = c.width;
        const TextLayout l = layout(c.text);
        EXPECT_EQ(lineTexts(l), c.lines);
        for (const TextLine& line : l.lines) {
            // Lines of one character are exempt, because a character wider than the rect is still
            // placed.
            if (line.characterCount > 1) {
                EXPECT_LE(line.width, c.width + 1e-3f);
            }
        }
    }
    // "  abcd" fits because leading spaces are ink-free but still advance the pen.
    EXPECT_LE(measure("  abcd"), measure("abcde"));
}

TEST_F(TextLayoutTest, WithoutWrapOnlyNewlinesBreak) {
    // Far narrower than the text, and wrapping is left at its default, so the first line must run
    // past the rect.
    settings.size.x = 10;
    const TextLayout l = layout("aaa bbb ccc\nd");
    EXPECT_EQ(lineTexts(l), (std::vector<std::string>{"aaa bbb ccc", "d"}));
    EXPECT_GT(l.lines[0].width, 10.0f);
}

TEST_F(TextLayoutTest, PreferredSizeAndLineSpacing) {
    // Without snapping the baselines are not rounded, so their distances equal the line step
    // exactly.
    settings.pixelSnap = false;
    settings.wordWrap = true;
    settings.lineSpacing = 1.5f;
    // One unit too narrow for two words, which puts each of the three words on its own line.
    settings.size.x = measure("aaa aaa") - 1;
    const TextLayout l = layout("aaa aaa aaa");
    ASSERT_EQ(l.lines.size(), 3u);
    const float step = atlas->lineHeight() * 1.5f;
    EXPECT_FLOAT_EQ(l.lines[0].baseline - l.lines[1].baseline, step);
    EXPECT_FLOAT_EQ(l.lines[1].baseline - l.lines[2].baseline, step);
    // Width as if unwrapped; height of the wrapped block.
    EXPECT_FLOAT_EQ(l.preferredSize.x, measure("aaa aaa aaa"));
    // The first line takes ascent and descent whatever the spacing, and each of the two further
    // lines adds one step.
    EXPECT_FLOAT_EQ(l.preferredSize.y, atlas->ascent() - atlas->descent() + 2 * step);
}

TEST_F(TextLayoutTest, ColourTagsColourQuadsAndAreNotDrawn) {
    settings.color = {1, 1, 1, 1};
    // The tags nest: closing green returns d to red, and closing red returns e to the label's
    // colour.
    const TextLayout l = layout("a<#FF0000>b<#00FF00>c</color>d</color>e");
    EXPECT_EQ(encodeUtf8(l.characters), "abcde");
    ASSERT_EQ(l.quads.size(), 5u);
    const Color expected[] = {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(l.quads[i].color, expected[i]) << i;
    // The tags take no room: the line is as wide as the bare letters.
    EXPECT_FLOAT_EQ(l.lines[0].width, measure("abcde"));

    // With rich text off the same kind of tag is ordinary text, so it is kept in the characters
    // and drawn in the label's colour.
    settings.richText = false;
    const TextLayout raw = layout("a<#FF0000>b");
    EXPECT_EQ(encodeUtf8(raw.characters), "a<#FF0000>b");
    for (const GlyphQuad& q : raw.quads)
        EXPECT_EQ(q.color, settings.color);
}

TEST_F(TextLayoutTest, MalformedTagsAreDrawnAsText) {
    const TextLayout l = layout("<#FF00>x<#12>");
    // "#FF00" is a valid short form (#RGBA); "#12" is not and prints.
    EXPECT_EQ(encodeUtf8(l.characters), "x<#12>");
}

TEST_F(TextLayoutTest, Utf8CharactersAreOneGlyphEach) {
    const TextLayout l = layout("\xC3\xA9\xE2\x86\x92");
    EXPECT_EQ(l.characters, U"\u00E9\u2192");
    ASSERT_EQ(l.quads.size(), 2u);
    // The input is two bytes followed by three. The arrow is character 1, although it starts at
    // byte 2.
    EXPECT_EQ(l.quads[1].character, 1);
    EXPECT_FLOAT_EQ(l.lines[0].width, pairAdvance(U'\u00E9', U'\u2192') + atlas->glyph(U'\u2192').advance);
}

TEST_F(TextLayoutTest, TabsAdvanceFourSpacesAndControlsAreSkipped) {
    // The literal is split because a hex escape takes every hex digit that follows, and the c
    // would become part of it.
    const TextLayout l = layout("a\tb\r\x01"
                                "c");
    EXPECT_EQ(encodeUtf8(l.characters), "a\tbc");
    // The tab stays among the characters but draws nothing, so four characters give three quads.
    ASSERT_EQ(l.quads.size(), 3u);
    // Plain advances are summed here: no kerning applies between a letter and the tab.
    const float bX = atlas->glyph(U'a').advance + 4 * atlas->glyph(U' ').advance +
                     static_cast<float>(atlas->glyph(U'b').bearingX);
    EXPECT_FLOAT_EQ(l.quads[1].position.x, bX);
}

TEST_F(TextLayoutTest, UvsPointAtTheGlyphsInTheFinalAtlas) {
    // Enough large glyphs in one string to make the atlas grow part-way through the layout.
    GlyphAtlas& big = font->atlas(90);
    // Matches the size of this atlas, which is not the fixture's, to keep the scale at 1. The very
    // wide rect leaves room for all the letters on one line.
    settings.fontSize = 90;
    settings.size = {100000, 200};
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const TextLayout l = layoutText(big, text, settings);
    // If the atlas had not grown, the checks below would say nothing about coordinates worked out
    // before a resize.
    ASSERT_GT(big.resizeCount(), 0u);
    // Atlas coordinates are fractions of the bitmap's size: pixel 100 is 0.39 of a width of 256
    // but 0.195 of 512. The layout records the resize count its fractions belong to, so a caller
    // can tell when later growth has made them stale.
    EXPECT_EQ(l.atlasResizeCount, big.resizeCount());
    ASSERT_EQ(l.quads.size(), text.size());
    const float w = static_cast<float>(big.width());
    const float h = static_cast<float>(big.height());
    for (const GlyphQuad& q : l.quads) {
        const Glyph& g = big.glyph(static_cast<char32_t>(text[static_cast<std::size_t>(q.character)]));
        EXPECT_FLOAT_EQ(q.uvBottomLeft.x * w, static_cast<float>(g.atlasX));
        // Atlas rows run downwards, so the quad's bottom edge maps to the larger row, atlasY plus
        // height.
        EXPECT_FLOAT_EQ(q.uvBottomLeft.y * h, static_cast<float>(g.atlasY + g.height));
        EXPECT_FLOAT_EQ(q.uvTopRight.x * w, static_cast<float>(g.atlasX + g.width));
        EXPECT_FLOAT_EQ(q.uvTopRight.y * h, static_cast<float>(g.atlasY));
    }
}

TEST_F(TextLayoutTest, FontSizeScalesTheAtlasGlyphs) {
    settings.pixelSnap = false;
    settings.wordWrap = true;
    // Measured while the font size is still the full one; the rect is halved together with the
    // font below, so both layouts wrap at the same places.
    settings.size = {measure("aaa aaa") - 1, 100};
    const TextLayout full = layout("aaa aaa aaa");
    // Half the atlas's pixel size gives a scale of 0.5 with the same atlas, so quads shrink while
    // their atlas coordinates stay as they were.
    settings.fontSize = kPixelSize / 2.0f;
    settings.size = settings.size * 0.5f;
    const TextLayout half = layout("aaa aaa aaa");
    ASSERT_EQ(full.quads.size(), half.quads.size());
    EXPECT_EQ(half.lines.size(), 3u);
    for (std::size_t i = 0; i < full.quads.size(); ++i) {
        EXPECT_FLOAT_EQ(half.quads[i].position.x, full.quads[i].position.x / 2) << i;
        EXPECT_FLOAT_EQ(half.quads[i].position.y, full.quads[i].position.y / 2) << i;
        EXPECT_FLOAT_EQ(half.quads[i].size.x, full.quads[i].size.x / 2) << i;
        EXPECT_EQ(half.quads[i].uvTopRight, full.quads[i].uvTopRight) << i;
    }
    EXPECT_FLOAT_EQ(half.preferredSize.x, full.preferredSize.x / 2);
    EXPECT_FLOAT_EQ(half.preferredSize.y, full.preferredSize.y / 2);
}

// Nothing at all, tags alone and a control character alone each leave no characters. That gives no
// lines either, unlike a lone newline, which does produce empty lines.
TEST_F(TextLayoutTest, EmptyTextDrawsNothing) {
    for (const char* text : {"", "<#FF0000></color>", "\x01"}) {
        const TextLayout l = layout(text);
        EXPECT_TRUE(l.quads.empty()) << text;
        EXPECT_TRUE(l.lines.empty()) << text;
        EXPECT_EQ(l.preferredSize, Vector2(0, 0)) << text;
    }
}

} // namespace
} // namespace engine
