#pragma once
#include "engine/core/Math.h"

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

class UiGeometry;
struct UiTextureKey;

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
    /// screen's current image.
    void draw(const UiGeometry& geometry, const Matrix4& viewProjection);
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
    std::shared_ptr<Material> m_material;
    std::unique_ptr<Mesh> m_mesh;
    std::unordered_map<const GlyphAtlas*, AtlasTexture> m_atlases;
};

} // namespace engine::ui::detail
