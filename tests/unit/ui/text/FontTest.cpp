/*
 * Checks loading a font from a path or from bytes, the errors for bad sources, and the glyph
 * atlases a font hands out per pixel size. Most tests share the one font that shippedFont() loads
 * on first use, so an atlas made in one test is still there in the next.
 */
#include "engine/ui/text/Font.h"
#include "ScratchDir.h"

#include "engine/ui/text/GlyphAtlas.h"
#include "tests/unit/ui/text/TextTestFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

TEST(Font, LoadsTheShippedFace) {
    auto font = test::shippedFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->name(), test::shippedFontPath());
    EXPECT_TRUE(font->hasKerning());
    EXPECT_TRUE(font->hasGlyph(U'A'));
    EXPECT_TRUE(font->hasGlyph(U'\u00E9'));
    EXPECT_TRUE(font->hasGlyph(U'\u2192'));
    EXPECT_FALSE(font->hasGlyph(U'\U0010FFFD'));
}

TEST(Font, BadSourcesGiveAnErrorNamingThem) {
    const std::filesystem::path dir = testing_support::scratchPath("font_test");
    std::filesystem::create_directories(dir);
    const std::string textFile = (dir / "notes.ttf").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(textFile) << "this is not a font";
    const std::string emptyFile = (dir / "empty.ttf").string();
    // Braces are needed: with parentheses this would declare a variable named emptyFile instead of
    // creating the file.
    std::ofstream{emptyFile};

    for (const std::string& path : {(dir / "missing.ttf").string(), textFile, emptyFile, dir.string()}) {
        SCOPED_TRACE(path);
        const FontLoadResult result = Font::load(path);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.font, nullptr);
        EXPECT_NE(result.error.find("'" + path + "'"), std::string::npos) << result.error;
    }

    const FontLoadResult garbage = Font::fromMemory({1, 2, 3, 4, 5, 6, 7, 8}, "packed:fonts/Broken.ttf");
    EXPECT_FALSE(garbage.ok());
    EXPECT_NE(garbage.error.find("packed:fonts/Broken.ttf"), std::string::npos) << garbage.error;
    // Failed EXPECT checks do not leave the test, so the folder is still removed after them.
    std::filesystem::remove_all(dir);
}

TEST(Font, LoadsFromMemory) {
    std::ifstream in(test::shippedFontPath(), std::ios::binary);
    // Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be
    // opened yields an empty vector, which the next check catches.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    const FontLoadResult result = Font::fromMemory(std::move(bytes), "memory:DejaVuSans");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.font->name(), "memory:DejaVuSans");
    // The face reads from the font's own copy of the bytes, so it works after the caller's are gone.
    EXPECT_GT(result.font->atlas(20).glyph(U'W').width, 0);
}

TEST(Font, KeepsOneAtlasPerPixelSize) {
    auto font = test::shippedFont();
    ASSERT_TRUE(font);
    GlyphAtlas& small = font->atlas(16);
    // The reference to the first atlas is used again after this call, so adding a size must not
    // move existing atlases.
    GlyphAtlas& large = font->atlas(32);
    EXPECT_EQ(&small, &font->atlas(16));
    EXPECT_NE(&small, &large);
    EXPECT_EQ(small.pixelSize(), 16);
    EXPECT_EQ(large.pixelSize(), 32);
    // Line metrics follow the size, roughly in proportion (hinting rounds them to whole pixels).
    EXPECT_NEAR(large.lineHeight(), 2 * small.lineHeight(), 2.0f);
    EXPECT_NEAR(large.ascent(), 2 * small.ascent(), 2.0f);
    EXPECT_LT(large.descent(), 0.0f);
    EXPECT_GT(large.lineHeight(), large.ascent());
}

} // namespace
} // namespace engine
