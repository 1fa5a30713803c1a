#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Font;
class GlyphAtlas;

/// Outcome of loading a font: the font, or an empty pointer and a message naming the source.
struct FontLoadResult {
    std::shared_ptr<Font> font;
    std::string error;

    bool ok() const { return font != nullptr; }
};

/// A scalable font face (TrueType or OpenType) loaded through FreeType. Owns one glyph atlas per pixel
/// size, made on first use and kept for the font's lifetime. Single-threaded, like the rest of the engine.
class Font {
public:
    /// Loads a font file. A missing or unreadable file, or one FreeType cannot read as a scalable face,
    /// gives an error that names the path.
    static FontLoadResult load(const std::string& path);
    /// Loads a font from bytes already in memory (an Android asset, a packed archive); `name` stands for
    /// the source in messages and in `name()`.
    static FontLoadResult fromMemory(std::vector<std::uint8_t> data, const std::string& name);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// The path or name the font was loaded from.
    const std::string& name() const;
    /// The face's family name ("DejaVu Sans").
    std::string familyName() const;
    /// True when the face has a kerning table that the atlases apply.
    bool hasKerning() const;
    /// True when the face maps this code point to a glyph of its own (not the missing-glyph box).
    bool hasGlyph(char32_t codepoint) const;

    /// The atlas for glyphs rasterised at `pixelSize` (the em height in pixels, 1 to 1024); owned by the
    /// font, so the reference lives as long as the font does.
    GlyphAtlas& atlas(int pixelSize);

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
