#pragma once
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class GlyphAtlas;
class Texture;
} // namespace engine

namespace engine::ui {
class FontAsset;
}

namespace engine::ui::detail {

/// One corner of an interface quad: world position (screen pixels for overlay canvases), uv, colour.
struct UiVertex {
    Vector3 position{0.0f};
    Vector2 uv{0.0f};
    Color color;
};

/// What a run of quads samples: a texture (null: plain white), or a font's glyph atlas.
struct UiTextureKey {
    std::shared_ptr<Texture> texture;
    GlyphAtlas* atlas = nullptr;
    /// Keeps the atlas's font alive while the geometry refers to it.
    std::shared_ptr<FontAsset> font;

    bool sameAs(const UiTextureKey& o) const { return texture == o.texture && atlas == o.atlas; }
};

/// Consecutive quads that sample one texture and so draw in one call.
struct UiBatch {
    UiTextureKey key;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

/// CPU-side geometry of an interface, in drawing order: what the painter uploads and draws. Built anew
/// every frame; the lists keep their capacity.
class UiGeometry {
public:
    /// Adds a quad from its corners (bottom left, top left, top right, bottom right) and the uvs at its
    /// bottom-left and top-right corners. Joins the last batch when the texture is the same.
    void addQuad(const Vector3 (&corners)[4], Vector2 uvBottomLeft, Vector2 uvTopRight, Color color,
                 const UiTextureKey& key);
    void clear();
    bool empty() const { return m_indices.empty(); }

    const std::vector<UiVertex>& vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    const std::vector<UiBatch>& batches() const { return m_batches; }

private:
    std::vector<UiVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<UiBatch> m_batches;
};

} // namespace engine::ui::detail
