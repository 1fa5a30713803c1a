#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail {
struct FontFace;
struct FaceSize;
} // namespace detail

/// Metrics of one rasterised glyph, in pixels at its atlas's size. Bitmap coordinates have y down
/// (row 0 at the top), as FreeType and the atlas store them.
struct Glyph {
    /// Glyph index in the face; 0 is the face's missing-glyph box.
    std::uint32_t index = 0;
    /// Horizontal pen advance to the next glyph, px.
    float advance = 0;
    /// From the pen position to the bitmap's left edge, px.
    int bearingX = 0;
    /// From the baseline up to the bitmap's top edge, px.
    int bearingY = 0;
    /// Bitmap size, px; 0 x 0 for blank glyphs (space) and for glyphs that found no room in the atlas.
    int width = 0;
    int height = 0;
    /// Top-left corner of the bitmap in the atlas, px.
    int atlasX = 0;
    int atlasY = 0;
};

/// 8-bit coverage bitmap holding the glyphs of one font at one pixel size, for upload as a single-channel
/// texture. Glyphs are rasterised on first request and kept; the bitmap grows (doubling one side at a
/// time, up to kMaxSize square) when a new glyph does not fit. Owned by its Font.
class GlyphAtlas {
public:
    /// Side of a new atlas, px.
    static constexpr int kInitialSize = 256;
    /// Largest side, px: the texture size every GLES 3.0 device supports.
    static constexpr int kMaxSize = 2048;
    /// Empty pixels kept around each glyph so that filtering never bleeds a neighbour in.
    static constexpr int kPadding = 1;

    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// The glyph for a code point, rasterised into the atlas on first use. The reference stays valid for
    /// the atlas's lifetime. Code points the face lacks share its missing-glyph box.
    const Glyph& glyph(char32_t codepoint);
    /// Kerning adjustment between two glyphs (by `Glyph::index`) drawn next to each other, px; negative
    /// pulls them together. 0 when the face has no kerning.
    float kerning(std::uint32_t leftIndex, std::uint32_t rightIndex) const;

    /// The em height the glyphs are rasterised at, px.
    int pixelSize() const { return m_pixelSize; }
    /// Distance from the baseline up to the top of the tallest glyphs, px.
    float ascent() const { return m_ascent; }
    /// Distance from the baseline down to the bottom of the lowest glyphs, px, negative (below).
    float descent() const { return m_descent; }
    /// Baseline-to-baseline distance the face recommends, px.
    float lineHeight() const { return m_lineHeight; }

    /// Bitmap size, px.
    int width() const { return m_width; }
    int height() const { return m_height; }
    /// Coverage, one byte per pixel, rows top to bottom, `width()` bytes per row with no padding.
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    /// Coverage at one pixel (0 = empty, 255 = fully covered).
    std::uint8_t pixel(int x, int y) const;

    /// Number of distinct glyphs rasterised so far.
    std::size_t glyphCount() const { return m_glyphs.size(); }
    /// True when the bitmap changed since the last `clearDirty()`; the renderer re-uploads then.
    bool dirty() const { return m_dirty; }
    /// Called by the renderer once it has uploaded `pixels()`.
    void clearDirty() { m_dirty = false; }
    /// Grows by one on every change of the bitmap, for consumers that track uploads themselves.
    std::uint32_t version() const { return m_version; }
    /// Grows by one every time the bitmap is enlarged: uvs worked out before then are stale.
    std::uint32_t resizeCount() const { return m_resizeCount; }

private:
    friend class Font;
    GlyphAtlas(detail::FontFace& face, int pixelSize);

    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };

    void activate() const;
    bool place(int width, int height, int& x, int& y);
    bool tryPlace(int width, int height, int& x, int& y);
    bool grow();

    detail::FontFace& m_face;
    std::unique_ptr<detail::FaceSize> m_size;
    int m_pixelSize = 0;
    float m_ascent = 0;
    float m_descent = 0;
    float m_lineHeight = 0;

    int m_width = kInitialSize;
    int m_height = kInitialSize;
    std::vector<std::uint8_t> m_pixels;
    std::vector<Shelf> m_shelves;

    std::unordered_map<std::uint32_t, Glyph> m_glyphs;
    std::unordered_map<char32_t, const Glyph*> m_byCodepoint;

    bool m_dirty = true;
    bool m_warnedFull = false;
    std::uint32_t m_version = 1;
    std::uint32_t m_resizeCount = 0;
};

} // namespace engine
