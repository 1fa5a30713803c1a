#pragma once
#include "engine/core/Math.h"
#include "engine/ui/detail/UiGeometry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class GlyphAtlas;
class Material;
class Mesh;
class Texture;
} // namespace engine

namespace engine::ui {
class FontAsset;
}

namespace engine::ui::detail {

/// The one place the interface touches the renderer's device: uploads interface geometry and glyph
/// atlases and draws them into the screen with the "UI/Default" shader (texture x vertex colour, blended,
/// no depth test). Does nothing while no graphics device is attached. Owned by the interface system.
class UiPainter {
public:
    UiPainter();
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    /// Draws the batches of `geometry`, whose positions `viewProjection` maps to clip space, over the
    /// screen's current image. Quads that cannot change a pixel (clear, empty, off screen) are left out.
    /// `owner` names the geometry's source (a canvas): its mesh is uploaded again only when what is
    /// drawn differs from the last draw for that owner.
    void draw(const UiGeometry& geometry, const Matrix4& viewProjection, const void* owner);
    /// Forgets the meshes of owners not drawn since the last call.
    void endFrame();
    /// Mesh uploads since the painter was made (each a changed interface).
    int uploads() const { return m_uploads; }
    /// Clears the screen to black, for scenes with no renderer of their own to start the frame.
    void clearScreen();
    /// World-to-clip for overlay drawing: x, y in screen px from the bottom left.
    static Matrix4 screenProjection(int width, int height);

private:
    std::shared_ptr<Texture> textureFor(const UiTextureKey& key);

    struct AtlasTexture {
        std::shared_ptr<Texture> texture;
        std::uint32_t version = 0;
        std::shared_ptr<FontAsset> font;
    };
    /// What was last drawn for one owner, to tell whether its mesh needs uploading again.
    struct Drawn {
        std::unique_ptr<Mesh> mesh;
        std::vector<UiVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> batchEnds; ///< end of each batch in `indices`
        std::vector<UiTextureKey> keys;
        bool used = true;
    };
    std::shared_ptr<Material> m_material;
    std::unordered_map<const void*, Drawn> m_drawn;
    /// Scratch lists of the geometry being drawn, kept to reuse their capacity.
    Drawn m_next;
    int m_uploads = 0;
    std::unordered_map<const GlyphAtlas*, AtlasTexture> m_atlases;
};

} // namespace engine::ui::detail
