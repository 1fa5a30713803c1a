/*
 * Draws interface geometry onto the screen. draw() copies the vertices into one reused mesh, gives
 * each batch a sub-mesh and then draws the batches in order, asking textureFor() for what each one
 * samples. Glyph atlases have their textures kept in m_atlases and are uploaded again only when
 * their version has changed.
 */
#include "engine/ui/detail/UiPainter.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Renderer.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/detail/UiGeometry.h"
#include "engine/ui/text/GlyphAtlas.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::ui::detail {

namespace {
// Interface shader: texture times vertex colour, blended over the target with no depth test.
constexpr const char* kShader = "UI/Default";
// Depth range of overlay drawing; elements may be pushed along z by their transforms.
constexpr float kDepthRange = 100000.0f;
} // namespace

UiPainter::UiPainter() : m_mesh(std::make_unique<Mesh>("Interface")) {
    m_mesh->setDynamic(true);
}
UiPainter::~UiPainter() = default;

Matrix4 UiPainter::screenProjection(int width, int height) {
    // Pixel (0, 0) maps to clip (-1, -1) and (width, height) to (1, 1); at a width of 1920, x =
    // 960 lands on 0.
    return glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -kDepthRange,
                      kDepthRange);
}

void UiPainter::clearScreen() {
    if (!Graphics::available()) return;
    engine::detail::Renderer::bindTarget(nullptr);
    engine::detail::Renderer::clear(Color(0, 0, 0, 1), true);
}

std::shared_ptr<Texture> UiPainter::textureFor(const UiTextureKey& key) {
    if (!key.atlas) return key.texture;
    // A first request makes an empty entry here, and its null texture forces an upload whatever
    // the version says.
    AtlasTexture& entry = m_atlases[key.atlas];
    if (!entry.texture || entry.version != key.atlas->version()) {
        // Coverage goes in alpha over white, so one shader draws glyphs and images alike. Atlas row 0 is
        // the first row uploaded, which is where the layout's uvs expect it.
        const GlyphAtlas& atlas = *key.atlas;
        engine::Image image(atlas.width(), atlas.height(), Color(1, 1, 1, 0));
        const auto& coverage = atlas.pixels();
        // Pixels take four bytes with alpha last, so the coverage of pixel 2 goes to byte 11.
        for (std::size_t i = 0; i < coverage.size(); ++i)
            image.pixels[i * 4 + 3] = coverage[i];
        if (!entry.texture) {
            entry.texture = std::make_shared<Texture>(std::move(image));
            entry.texture->setWrapMode(TextureWrapMode::Clamp);
            entry.texture->setFilterMode(FilterMode::Bilinear);
        } else {
            // The Texture object stays the same, so pointers handed out earlier show the new atlas
            // too.
            entry.texture->setImage(std::move(image));
        }
        entry.version = atlas.version();
        // Holding the font keeps its atlas alive, so the address used as the map's key cannot pass
        // to another atlas.
        entry.font = key.font;
    }
    return entry.texture;
}

void UiPainter::draw(const UiGeometry& geometry, const Matrix4& viewProjection) {
    if (!Graphics::available() || geometry.empty()) return;
    // Made on the first draw that needs it; if the shader is not found, the next draw tries again.
    if (!m_material) {
        auto shader = Shader::find(kShader);
        if (!shader) return; // Shader::find has logged why
        m_material = std::make_shared<Material>(shader, "Interface");
    }
    const auto& vertices = geometry.vertices();
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Color> colours;
    positions.reserve(vertices.size());
    uvs.reserve(vertices.size());
    colours.reserve(vertices.size());
    for (const UiVertex& v : vertices) {
        positions.push_back(v.position);
        uvs.push_back(v.uv);
        colours.push_back(v.color);
    }
    m_mesh->setVertices(std::move(positions));
    m_mesh->setUVs(std::move(uvs));
    m_mesh->setColors(std::move(colours));
    // One sub-mesh per batch: one upload for the whole canvas, one draw per texture.
    const auto& batches = geometry.batches();
    m_mesh->setSubMeshCount(static_cast<int>(batches.size()));
    const auto& indices = geometry.indices();
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // The indices already count from the start of the whole vertex list, so they are copied
        // unchanged. A batch with firstIndex 12 and indexCount 6 takes entries 12 to 17.
        const auto first = indices.begin() + batches[i].firstIndex;
        m_mesh->setTriangles(std::vector<std::uint32_t>(first, first + batches[i].indexCount),
                             static_cast<int>(i));
    }

    engine::detail::Renderer::bindTarget(nullptr);
    engine::detail::ViewUniforms view;
    view.viewProjection = viewProjection;
    view.projection = viewProjection;
    view.inverseViewProjection = glm::inverse(viewProjection);
    // A screen reported as 0 wide or high still gives a size of at least 1.
    view.targetWidth = std::max(1, Graphics::screenWidth());
    view.targetHeight = std::max(1, Graphics::screenHeight());
    engine::detail::Renderer::beginView(view);
    // Vertex positions are in world space already, so the mesh needs no transform of its own.
    const Matrix4 identity(1.0f);
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // The batches share one material, so each must set its texture before the bind and be
        // drawn before the next one changes it.
        m_material->setMainTexture(textureFor(batches[i].key));
        // A failed bind ends the whole draw, and the remaining batches are left out.
        if (!engine::detail::Renderer::bindMaterial(*m_material)) return;
        engine::detail::Renderer::drawMesh(*m_mesh, static_cast<int>(i), identity, false);
    }
}

} // namespace engine::ui::detail
