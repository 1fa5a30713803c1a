/*
 * Exercises the atlas that rasterises glyphs on first use into one shared bitmap: reuse, packing,
 * growth, running out of room, kerning and several sizes of one face. The tests set the Glyph
 * records against the bitmap's pixels, through helpers that copy a glyph's rectangle and check the
 * spacing. They hold Glyph references across later glyph() calls and across growth, so those
 * records must stay at one address. Atlases belong to their font, which is why the fixture loads a
 * new one for each test.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include "engine/core/Log.h"
#include "engine/ui/text/Font.h"
#include "tests/unit/ui/text/TextTestFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Every placed glyph lies inside the bitmap, overlaps no other, and has a ring of empty pixels around it.
void expectCleanPacking(const GlyphAtlas& atlas, const std::vector<const Glyph*>& glyphs) {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& a = *glyphs[i];
        // A width of zero marks a glyph with no rectangle, either blank like the space or refused
        // by a full atlas, so its position is not checked.
        if (a.width == 0) continue;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_GE(a.atlasX, GlyphAtlas::kPadding);
        ASSERT_GE(a.atlasY, GlyphAtlas::kPadding);
        ASSERT_LE(a.atlasX + a.width + GlyphAtlas::kPadding, atlas.width());
        ASSERT_LE(a.atlasY + a.height + GlyphAtlas::kPadding, atlas.height());
        for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
            const Glyph& b = *glyphs[j];
            // The list may name one record twice, as code points can share a glyph, and a glyph
            // would always overlap itself.
            if (b.width == 0 || &a == &b) continue;
            // Two rectangles are clear of each other if a padding's width parts them along at
            // least one axis. With a padding of 1, a glyph at x 1 that is 10 wide lets the next
            // start at x 12.
            const bool apart = a.atlasX + a.width + GlyphAtlas::kPadding <= b.atlasX ||
                               b.atlasX + b.width + GlyphAtlas::kPadding <= a.atlasX ||
                               a.atlasY + a.height + GlyphAtlas::kPadding <= b.atlasY ||
                               b.atlasY + b.height + GlyphAtlas::kPadding <= a.atlasY;
            EXPECT_TRUE(apart) << "glyphs " << a.index << " and " << b.index << " overlap";
        }
        // This loop runs one pixel past both sides, so it covers the corners of the ring and the
        // next loop needs only the glyph's own rows.
        for (int x = a.atlasX - 1; x <= a.atlasX + a.width; ++x) {
            EXPECT_EQ(atlas.pixel(x, a.atlasY - 1), 0);
            EXPECT_EQ(atlas.pixel(x, a.atlasY + a.height), 0);
        }
        for (int y = a.atlasY; y < a.atlasY + a.height; ++y) {
            EXPECT_EQ(atlas.pixel(a.atlasX - 1, y), 0);
            EXPECT_EQ(atlas.pixel(a.atlasX + a.width, y), 0);
        }
    }
}

// Reads the glyph's rectangle row by row from its current atlas position, so copies taken before
// and after growth can be compared directly. A blank glyph gives an empty vector.
std::vector<std::uint8_t> copyBitmap(const GlyphAtlas& atlas, const Glyph& g) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            out.push_back(atlas.pixel(g.atlasX + x, g.atlasY + y));
    return out;
}

// Counts pixels with any coverage at all, however faint, since each comparison adds 0 or 1.
int inkedPixels(const std::vector<std::uint8_t>& bitmap) {
    int n = 0;
    for (std::uint8_t v : bitmap)
        n += v > 0;
    return n;
}

class GlyphAtlasTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure during set-up keeps the test body from running, so tests may use the
        // font without checking it.
        ASSERT_TRUE(test::shippedFont());
        // A font of our own, so that atlases start empty whatever other tests did.
        FontLoadResult result = Font::load(test::shippedFontPath());
        ASSERT_TRUE(result.ok()) << result.error;
        font = result.font;
    }
    std::shared_ptr<Font> font;
};

TEST_F(GlyphAtlasTest, RasterisesOnFirstUseAndReusesAfterwards) {
    GlyphAtlas& atlas = font->atlas(32);
    EXPECT_EQ(atlas.glyphCount(), 0u);
    // Cleared first, so that a dirty flag seen later can only come from rasterising the letter.
    atlas.clearDirty();
    const std::uint32_t version = atlas.version();

    const Glyph& a = atlas.glyph(U'A');
    EXPECT_NE(a.index, 0u);
    EXPECT_GT(a.width, 0);
    EXPECT_GT(a.height, 0);
    EXPECT_GT(a.advance, 0.0f);
    EXPECT_GT(a.bearingY, 0);
    // More than a quarter of the box must hold ink: a box of 20 by 24 needs over 120 inked pixels.
    EXPECT_GT(inkedPixels(copyBitmap(atlas, a)), a.width * a.height / 4);
    EXPECT_TRUE(atlas.dirty());
    EXPECT_GT(atlas.version(), version);

    atlas.clearDirty();
    const std::uint32_t afterA = atlas.version();
    // A second lookup must return the same record and leave count, dirty flag and version alone.
    EXPECT_EQ(&atlas.glyph(U'A'), &a);
    EXPECT_EQ(atlas.glyphCount(), 1u);
    EXPECT_FALSE(atlas.dirty());
    EXPECT_EQ(atlas.version(), afterA);

    // A descender reaches below the baseline.
    const Glyph& g = atlas.glyph(U'g');
    // bearingY is the height of the box's top above the baseline, so subtracting the box height
    // gives its bottom: 18 - 25 is 7 pixels below.
    EXPECT_LT(g.bearingY - g.height, 0);
    expectCleanPacking(atlas, {&a, &g});
}

TEST_F(GlyphAtlasTest, BlankGlyphsTakeNoRoom) {
    GlyphAtlas& atlas = font->atlas(32);
    atlas.clearDirty();
    const Glyph& space = atlas.glyph(U' ');
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_FALSE(atlas.dirty());
}

// Both code points resolve to glyph index 0, so they yield one record and the atlas counts one
// glyph, not two.
TEST_F(GlyphAtlasTest, MissingCodePointsShareTheMissingGlyphBox) {
    GlyphAtlas& atlas = font->atlas(24);
    ASSERT_FALSE(font->hasGlyph(U'\U0010FFFD'));
    ASSERT_FALSE(font->hasGlyph(U'\U0010FFFC'));
    const Glyph& first = atlas.glyph(U'\U0010FFFD');
    const Glyph& second = atlas.glyph(U'\U0010FFFC');
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(atlas.glyphCount(), 1u);
    EXPECT_GT(first.advance, 0.0f); // the box is drawn, so missing characters stay visible
}

TEST_F(GlyphAtlasTest, NonAsciiCodePointsGetTheirOwnGlyphs) {
    GlyphAtlas& atlas = font->atlas(32);
    const Glyph& e = atlas.glyph(U'e');
    const Glyph& eAcute = atlas.glyph(U'\u00E9');
    const Glyph& arrow = atlas.glyph(U'\u2192');
    EXPECT_NE(eAcute.index, 0u);
    EXPECT_NE(arrow.index, 0u);
    EXPECT_NE(eAcute.index, e.index);
    // The accent sits above the plain letter's top.
    EXPECT_GT(eAcute.bearingY, e.bearingY);
    EXPECT_GT(arrow.width, arrow.height);
    expectCleanPacking(atlas, {&e, &eAcute, &arrow});
}

TEST_F(GlyphAtlasTest, GrowsAndKeepsWhatItHeld) {
    GlyphAtlas& atlas = font->atlas(96);
    EXPECT_EQ(atlas.width(), GlyphAtlas::kInitialSize);
    EXPECT_EQ(atlas.height(), GlyphAtlas::kInitialSize);

    // Placed before any growth; its position and pixels are kept here to compare once the atlas
    // has grown.
    const Glyph& first = atlas.glyph(U'@');
    const std::vector<std::uint8_t> before = copyBitmap(atlas, first);
    const int firstX = first.atlasX;
    const int firstY = first.atlasY;

    std::vector<const Glyph*> glyphs{&first};
    const std::u32string set = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char32_t c : set)
        glyphs.push_back(&atlas.glyph(c));

    EXPECT_GT(atlas.resizeCount(), 0u);
    // The area is compared rather than each side, because a single growth step doubles only one of
    // them.
    EXPECT_GT(atlas.width() * atlas.height(), GlyphAtlas::kInitialSize * GlyphAtlas::kInitialSize);
    EXPECT_LE(atlas.width(), GlyphAtlas::kMaxSize);
    EXPECT_LE(atlas.height(), GlyphAtlas::kMaxSize);
    // Sides double one at a time, so the bitmap stays within a factor two of square.
    EXPECT_TRUE(atlas.width() == atlas.height() || atlas.width() * 2 == atlas.height() ||
                atlas.height() * 2 == atlas.width());
    EXPECT_EQ(atlas.pixels().size(), static_cast<std::size_t>(atlas.width()) * atlas.height());
    // The set has 62 letters and digits, and the @ placed earlier makes 63.
    EXPECT_EQ(atlas.glyphCount(), set.size() + 1);

    // Growth moves no glyph and loses no pixel.
    EXPECT_EQ(first.atlasX, firstX);
    EXPECT_EQ(first.atlasY, firstY);
    EXPECT_EQ(copyBitmap(atlas, first), before);
    expectCleanPacking(atlas, glyphs);

    // Every glyph still reads back as it was rasterised (inked, not blank after a copy).
    for (const Glyph* g : glyphs)
        EXPECT_GT(inkedPixels(copyBitmap(atlas, *g)), 0) << g->index;
}

// At 700 pixels the capitals cannot all fit even in the largest bitmap. Those refused keep their
// advance but have no width, so text can still be spaced around them.
TEST_F(GlyphAtlasTest, FullAtlasKeepsAdvancesAndWarnsOnce) {
    GlyphAtlas& atlas = font->atlas(700);
    // Emptied so that the count at the end sees only lines logged from here on.
    Log::clear();
    std::vector<const Glyph*> glyphs;
    for (char32_t c : std::u32string(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        glyphs.push_back(&atlas.glyph(c));
    EXPECT_EQ(atlas.width(), GlyphAtlas::kMaxSize);
    EXPECT_EQ(atlas.height(), GlyphAtlas::kMaxSize);

    int placed = 0;
    for (const Glyph* g : glyphs) {
        EXPECT_GT(g->advance, 0.0f);
        placed += g->width > 0;
    }
    EXPECT_GT(placed, 0);
    EXPECT_LT(placed, static_cast<int>(glyphs.size()));
    expectCleanPacking(atlas, glyphs);

    int warnings = 0;
    for (const LogLine& line : Log::drain())
        warnings += line.level == LogLevel::Warning && line.text.find("no room") != std::string::npos;
    // One warning is expected however many glyphs were refused.
    EXPECT_EQ(warnings, 1);
}

TEST_F(GlyphAtlasTest, KerningPullsPairsTogether) {
    GlyphAtlas& atlas = font->atlas(32);
    const Glyph& a = atlas.glyph(U'A');
    const Glyph& v = atlas.glyph(U'V');
    const Glyph& t = atlas.glyph(U'T');
    const Glyph& o = atlas.glyph(U'o');
    // Kerning is looked up by glyph index, not by code point, and a negative value draws the pair
    // closer.
    EXPECT_LT(atlas.kerning(a.index, v.index), 0.0f);
    EXPECT_LT(atlas.kerning(t.index, o.index), 0.0f);
    EXPECT_EQ(atlas.kerning(a.index, 0), 0.0f); // nothing kerns against the missing-glyph box
    // Kerning scales with the size it is asked at.
    GlyphAtlas& large = font->atlas(64);
    // The margin allows for rounding: a pair at -2 here may come out between -5 and -3 at twice
    // the size.
    EXPECT_NEAR(large.kerning(t.index, o.index), 2 * atlas.kerning(t.index, o.index), 1.0f);
}

TEST_F(GlyphAtlasTest, AtlasesOfOneFaceKeepTheirOwnSize) {
    GlyphAtlas& large = font->atlas(64);
    GlyphAtlas& small = font->atlas(16);
    // Interleaved use: each atlas must rasterise at its own size whichever was used last.
    const Glyph& smallM = small.glyph(U'M');
    const Glyph& largeM = large.glyph(U'M');
    const Glyph& smallW = small.glyph(U'W');
    // 64 is four times 16, so an M 12 pixels high at the small size should be 44 to 52 high at the
    // large one.
    EXPECT_NEAR(static_cast<float>(largeM.height), 4.0f * static_cast<float>(smallM.height), 4.0f);
    EXPECT_NEAR(largeM.advance, 4.0f * smallM.advance, 4.0f);
    EXPECT_LE(smallW.height, 16);
}

} // namespace
} // namespace engine
