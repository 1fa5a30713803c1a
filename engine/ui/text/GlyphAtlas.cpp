/*
 * Rasterises glyphs of one FreeType face at one pixel size on demand and packs them into a growing
 * 8-bit coverage bitmap. A lookup tries a code point cache, then a glyph index cache; a miss in
 * both renders the glyph, reserves a rectangle on a horizontal shelf, enlarging the bitmap if
 * needed, and copies the coverage in. The face has one active size at a time, so the atlas
 * activates its own before size-dependent work. Changes to the bitmap raise the dirty flag and
 * version; growth also raises the resize count.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/ui/text/detail/FontFace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// FreeType's 26.6 fixed point counts 64ths of a pixel, so 96 becomes 1.5.
float fromFixed(FT_Pos value) {
    return static_cast<float>(value) / 64.0f;
}

// A shelf may hold glyphs up to this much shorter than itself before a new shelf is cheaper in space.
constexpr float kShelfSlack = 1.4f;

} // namespace

GlyphAtlas::GlyphAtlas(detail::FontFace& face, int pixelSize)
    : m_face(face), m_size(std::make_unique<detail::FaceSize>()), m_pixelSize(pixelSize),
      m_pixels(static_cast<std::size_t>(kInitialSize) * kInitialSize, 0) {
    FT_Error error = FT_New_Size(m_face.face, &m_size->size);
    GW_ASSERT(error == 0, "GlyphAtlas::GlyphAtlas(): FreeType could not make a size object");
    // Without a size object the metrics stay 0, and the null pointer makes the destructor and
    // activate() skip their FreeType calls.
    if (error) {
        m_size->size = nullptr;
        return;
    }
    // FT_Set_Pixel_Sizes changes whichever size is active on the face, so this atlas's own must be
    // activated first.
    FT_Activate_Size(m_size->size);
    FT_Set_Pixel_Sizes(m_face.face, 0, static_cast<FT_UInt>(pixelSize));
    const FT_Size_Metrics& metrics = m_size->size->metrics;
    m_ascent = fromFixed(metrics.ascender);
    m_descent = fromFixed(metrics.descender);
    m_lineHeight = fromFixed(metrics.height);
}

GlyphAtlas::~GlyphAtlas() {
    // The face must still be alive here, because FT_Done_Face frees the sizes that belong to it.
    if (m_size && m_size->size) FT_Done_Size(m_size->size);
}

void GlyphAtlas::activate() const {
    if (m_size->size && m_face.face->size != m_size->size) FT_Activate_Size(m_size->size);
}

std::uint8_t GlyphAtlas::pixel(int x, int y) const {
    GW_ASSERT(x >= 0 && y >= 0 && x < m_width && y < m_height, "GlyphAtlas::pixel(): outside the bitmap");
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

const Glyph& GlyphAtlas::glyph(char32_t codepoint) {
    if (auto it = m_byCodepoint.find(codepoint); it != m_byCodepoint.end()) return *it->second;

    const FT_UInt index = FT_Get_Char_Index(m_face.face, static_cast<FT_ULong>(codepoint));
    // Several code points can share one index, for example those the face lacks, which all give 0.
    // They then point at one entry and take atlas space once.
    if (auto it = m_glyphs.find(index); it != m_glyphs.end()) {
        m_byCodepoint.emplace(codepoint, &it->second);
        return it->second;
    }

    // The entry is stored before rasterising, so a failure is cached too and is neither retried
    // nor logged again for this index. References to unordered_map elements survive rehashing,
    // which keeps the pointers in m_byCodepoint valid.
    Glyph& glyph = m_glyphs[index];
    m_byCodepoint.emplace(codepoint, &glyph);
    glyph.index = index;

    activate();
    if (FT_Load_Glyph(m_face.face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(m_face.face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        Log::warning("GlyphAtlas: cannot rasterise glyph " + std::to_string(index) + " of " + m_face.name);
        return glyph;
    }
    const FT_GlyphSlot slot = m_face.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = fromFixed(slot->advance.x);
    glyph.bearingX = slot->bitmap_left;
    glyph.bearingY = slot->bitmap_top;

    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    // Blank glyphs such as the space leave here with their advance set and a 0 x 0 size.
    if (width == 0 || height == 0 || !(gray || mono)) return glyph;

    int x = 0;
    int y = 0;
    if (!place(width, height, x, y)) {
        if (!m_warnedFull) {
            Log::warning("GlyphAtlas: no room for more glyphs of " + m_face.name + " at " +
                         std::to_string(m_pixelSize) + " px (" + std::to_string(m_width) + "x" +
                         std::to_string(m_height) + ")");
            m_warnedFull = true;
        }
        return glyph;
    }
    // The size is set only once a place is found, so a glyph without room keeps its advance but
    // has nothing to draw.
    glyph.width = width;
    glyph.height = height;
    glyph.atlasX = x;
    glyph.atlasY = y;

    // A negative pitch means FreeType stored the rows bottom-up.
    const int pitch = bitmap.pitch;
    for (int row = 0; row < height; ++row) {
        // With height 3 and pitch -4, row 0 reads from byte 8 and row 2 from byte 0.
        const unsigned char* src =
            pitch >= 0 ? bitmap.buffer + row * pitch : bitmap.buffer + (height - 1 - row) * -pitch;
        // Worked out after place(), which may have replaced m_pixels and changed m_width.
        std::uint8_t* dst = &m_pixels[static_cast<std::size_t>(y + row) * m_width + x];
        if (gray) {
            std::memcpy(dst, src, static_cast<std::size_t>(width));
        } else {
            // Mono bitmaps pack eight pixels per byte, highest bit first: column 10 tests mask
            // 0x20 of byte 1.
            for (int col = 0; col < width; ++col)
                dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        }
    }
    m_dirty = true;
    ++m_version;
    return glyph;
}

float GlyphAtlas::kerning(std::uint32_t leftIndex, std::uint32_t rightIndex) const {
    if (!FT_HAS_KERNING(m_face.face) || leftIndex == 0 || rightIndex == 0) return 0;
    // FT_KERNING_DEFAULT returns distances scaled to the active size.
    activate();
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(m_face.face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return fromFixed(delta.x);
}

bool GlyphAtlas::place(int width, int height, int& x, int& y) {
    const int w = width + kPadding;
    const int h = height + kPadding;
    // The second padding is the atlas's left or top edge, so the largest glyph side is 2046.
    // Refusing here avoids growing the bitmap for a glyph that could never fit.
    if (w + kPadding > kMaxSize || h + kPadding > kMaxSize) return false;
    while (!tryPlace(w, h, x, y)) {
        if (!grow()) return false;
    }
    return true;
}

bool GlyphAtlas::tryPlace(int w, int h, int& x, int& y) {
    // Padding sits to the right of and below each glyph, and along the atlas's top and left edges.
    // First choice: the lowest shelf that fits without wasting much height.
    Shelf* best = nullptr;
    for (Shelf& shelf : m_shelves) {
        // For h = 20 this accepts shelves 20 to 29 px high (20 * 1.4 + 1).
        if (shelf.height < h || static_cast<float>(shelf.height) > static_cast<float>(h) * kShelfSlack + 1)
            continue;
        if (shelf.x + w > m_width) continue;
        if (!best || shelf.height < best->height) best = &shelf;
    }
    // Then a new shelf below the others.
    if (!best) {
        // Shelves are only ever appended, so the last one is the lowest and the new one cannot
        // overlap another.
        const int top = m_shelves.empty() ? kPadding : m_shelves.back().y + m_shelves.back().height;
        if (top + h <= m_height && kPadding + w <= m_width) {
            m_shelves.push_back({top, h, kPadding});
            best = &m_shelves.back();
        }
    }
    // Last, any shelf tall enough, before the atlas has to grow.
    if (!best) {
        for (Shelf& shelf : m_shelves) {
            if (shelf.height >= h && shelf.x + w <= m_width && (!best || shelf.height < best->height))
                best = &shelf;
        }
    }
    if (!best) return false;
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
}

bool GlyphAtlas::grow() {
    if (m_width >= kMaxSize && m_height >= kMaxSize) return false;
    // Alternate sides so the bitmap stays near square; existing glyphs keep their pixel positions.
    const bool taller = (m_height <= m_width && m_height < kMaxSize) || m_width >= kMaxSize;
    // The sides go 256x256, 256x512, 512x512 and so on. Widening gives existing shelves new room
    // at their right end.
    const int newWidth = taller ? m_width : m_width * 2;
    const int newHeight = taller ? m_height * 2 : m_height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(newWidth) * newHeight, 0);
    // Copied row by row because widening changes the stride.
    for (int row = 0; row < m_height; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(row) * newWidth],
                    &m_pixels[static_cast<std::size_t>(row) * m_width], static_cast<std::size_t>(m_width));
    m_pixels = std::move(pixels);
    m_width = newWidth;
    m_height = newHeight;
    m_dirty = true;
    ++m_version;
    ++m_resizeCount;
    return true;
}

} // namespace engine
