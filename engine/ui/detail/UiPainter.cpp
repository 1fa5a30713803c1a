/*
 * Draws interface geometry to the screen, keeping one mesh per owner so that unchanged geometry
 * costs no upload. Each draw filters the quads into scratch lists, compares those with what the
 * owner's mesh holds, refills the mesh only on a difference, then issues one draw per texture key.
 * Glyph atlases are turned into textures on demand and refreshed by version number, independently
 * of the meshes. The frame-end call drops owners that went undrawn, so it belongs after all of a
 * frame's draws.
 */
#include "engine/ui/detail/UiPainter.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Device.h"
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

// Defined here rather than in the header because destroying the `unique_ptr<Mesh>` members needs
// the complete Mesh type, which the header only forward-declares.
UiPainter::UiPainter() = default;
UiPainter::~UiPainter() = default;

namespace {

// False when a quad cannot change a pixel: fully transparent, no area, or wholly outside the view.
bool visible(const UiVertex* v, const Matrix4& viewProjection) {
    // Written as a negated test so that a NaN alpha also counts as hidden. The first corner's
    // alpha stands for the whole quad.
    if (!(v[0].color.a > 0.0f)) return false;
    const Vector3 a = v[1].position - v[0].position, b = v[3].position - v[0].position;
    if (glm::dot(a, a) <= 0.0f || glm::dot(b, b) <= 0.0f) return false;
    Vector4 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 4; ++i) {
        const Vector4 c = viewProjection * Vector4(v[i].position, 1.0f);
        // Dividing by a zero or negative w would give meaningless bounds, so such a quad is kept.
        if (!(c.w > 0.0f)) return true; // behind the eye somewhere: leave it to the rasteriser
        const Vector4 ndc = c / c.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // Strict comparisons, so a quad that merely touches an edge is hidden: with an 800 px wide
    // screen projection, x from 800 to 900 gives lo.x = 1 and is dropped. Depth is not checked.
    return hi.x > -1.0f && lo.x < 1.0f && hi.y > -1.0f && lo.y < 1.0f;
}

bool sameKeys(const std::vector<UiTextureKey>& a, const std::vector<UiTextureKey>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].sameAs(b[i])) return false;
    return true;
}

bool sameVertices(const std::vector<UiVertex>& a, const std::vector<UiVertex>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].uv != b[i].uv || !(a[i].color == b[i].color)) return false;
    return true;
}

} // namespace

// Erases first and resets the flags second; the other order would erase every entry. Two calls
// with no draw between them therefore empty the map. Atlas textures are not affected.
void UiPainter::endFrame() {
    std::erase_if(m_drawn, [](const auto& entry) { return !entry.second.used; });
    for (auto& [owner, drawn] : m_drawn)
        drawn.used = false;
}

Matrix4 UiPainter::screenProjection(int width, int height) {
    // For 800 x 600, the point (0, 0) maps to (-1, -1) and (400, 300) to (0, 0).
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
    AtlasTexture& entry = m_atlases[key.atlas];
    // Compares versions and leaves the atlas's dirty flag alone, so an atlas is converted again
    // only after its bitmap has changed.
    if (!entry.texture || entry.version != key.atlas->version()) {
        // Coverage goes in alpha over white, so one shader draws glyphs and images alike. Atlas row 0 is
        // the first row uploaded, which is where the layout's uvs expect it.
        const GlyphAtlas& atlas = *key.atlas;
        engine::Image image(atlas.width(), atlas.height(), Color(1, 1, 1, 0));
        const auto& coverage = atlas.pixels();
        // Four bytes per pixel with alpha last: coverage byte 2 lands in image byte 11.
        for (std::size_t i = 0; i < coverage.size(); ++i)
            image.pixels[i * 4 + 3] = coverage[i];
        if (!entry.texture) {
            entry.texture = std::make_shared<Texture>(std::move(image));
            entry.texture->setWrapMode(TextureWrapMode::Clamp);
            entry.texture->setFilterMode(FilterMode::Bilinear);
        } else {
            // Replaces the contents of the same Texture object, so pointers handed out earlier
            // show the new glyphs too.
            entry.texture->setImage(std::move(image));
        }
        entry.version = atlas.version();
        // Shares ownership of the font asset for as long as the entry exists; the map's own key is
        // just the atlas's raw address.
        entry.font = key.font;
    }
    return entry.texture;
}

void UiPainter::draw(const UiGeometry& geometry, const Matrix4& viewProjection, const void* owner) {
    if (!Graphics::available() || geometry.empty()) return;
    if (!m_material) {
        auto shader = Shader::find(kShader);
        if (!shader) return; // Shader::find has logged why
        m_material = std::make_shared<Material>(shader, "Interface");
    }
    // The quads that show, batch by batch; quads are four vertices and six indices each, in order.
    Drawn& next = m_next;
    next.vertices.clear();
    next.indices.clear();
    next.batchEnds.clear();
    next.keys.clear();
    const auto& vertices = geometry.vertices();
    const auto& indices = geometry.indices();
    for (const UiBatch& batch : geometry.batches()) {
        const std::size_t before = next.indices.size();
        for (std::uint32_t i = batch.firstIndex; i + 6 <= batch.firstIndex + batch.indexCount; i += 6) {
            // The quad's first index must be its lowest vertex, with the other three directly
            // after it; both the visibility test and the copy below rely on that.
            const std::uint32_t first = indices[i];
            if (!visible(&vertices[first], viewProjection)) continue;
            const auto base = static_cast<std::uint32_t>(next.vertices.size());
            next.vertices.insert(next.vertices.end(), vertices.begin() + first, vertices.begin() + first + 4);
            // Rebases indices onto the compacted vertex list: with first = 8 and base = 4, index
            // 10 becomes 6.
            for (std::uint32_t k = 0; k < 6; ++k)
                next.indices.push_back(base + indices[i + k] - first);
        }
        if (next.indices.size() == before) continue;
        // Batches left next to each other by a hidden one in between draw as one.
        if (!next.keys.empty() && next.keys.back().sameAs(batch.key)) {
            // Extends the previous batch instead of adding one: after a batch ending at 12, six
            // more indices with the same key move that end to 18.
            next.batchEnds.back() = static_cast<std::uint32_t>(next.indices.size());
        } else {
            next.keys.push_back(batch.key);
            next.batchEnds.push_back(static_cast<std::uint32_t>(next.indices.size()));
        }
    }
    if (next.indices.empty()) {
        // Marks an existing entry as used so that a fully hidden owner keeps its mesh and can
        // reappear without an upload. Using `find` avoids creating an entry for an owner that has
        // never shown anything.
        if (auto it = m_drawn.find(owner); it != m_drawn.end()) it->second.used = true;
        return;
    }

    Drawn& drawn = m_drawn[owner];
    drawn.used = true;
    // Compares the lists left after hiding, so moving the view alone causes no upload unless the
    // set of visible quads changes. A new entry has no mesh and always counts as different.
    const bool same = drawn.mesh && drawn.batchEnds == next.batchEnds && drawn.indices == next.indices &&
                      sameKeys(drawn.keys, next.keys) && sameVertices(drawn.vertices, next.vertices);
    if (!same) {
        // Swapping hands the old lists' capacity back to the scratch. From here `next` holds stale
        // data, so the code below reads only `drawn`.
        std::swap(drawn.vertices, next.vertices);
        std::swap(drawn.indices, next.indices);
        std::swap(drawn.batchEnds, next.batchEnds);
        std::swap(drawn.keys, next.keys);
        if (!drawn.mesh) {
            drawn.mesh = std::make_unique<Mesh>("Interface");
            drawn.mesh->setDynamic(true);
        }
        // Separate copies, because the mesh is given these by move while `drawn.vertices` must
        // stay for the next comparison.
        std::vector<Vector3> positions;
        std::vector<Vector2> uvs;
        std::vector<Color> colours;
        positions.reserve(drawn.vertices.size());
        uvs.reserve(drawn.vertices.size());
        colours.reserve(drawn.vertices.size());
        for (const UiVertex& v : drawn.vertices) {
            positions.push_back(v.position);
            uvs.push_back(v.uv);
            colours.push_back(v.color);
        }
        Mesh& mesh = *drawn.mesh;
        mesh.setVertices(std::move(positions));
        mesh.setUVs(std::move(uvs));
        mesh.setColors(std::move(colours));
        // One sub-mesh per batch: one upload for the whole canvas, one draw per texture.
        mesh.setSubMeshCount(static_cast<int>(drawn.batchEnds.size()));
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < drawn.batchEnds.size(); ++i) {
            // With ends {12, 18}, sub-mesh 0 takes indices 0 to 11 and sub-mesh 1 takes 12 to 17,
            // all pointing into the one shared vertex list.
            mesh.setTriangles(std::vector<std::uint32_t>(drawn.indices.begin() + begin,
                                                         drawn.indices.begin() + drawn.batchEnds[i]),
                              static_cast<int>(i));
            begin = drawn.batchEnds[i];
        }
        ++m_uploads;
    }

    engine::detail::Renderer::bindTarget(nullptr);
    engine::detail::ViewUniforms view;
    view.viewProjection = viewProjection;
    view.projection = viewProjection;
    view.inverseViewProjection = glm::inverse(viewProjection);
    // Keeps the target size at least 1 x 1 even when the screen reports zero.
    view.targetWidth = std::max(1, Graphics::screenWidth());
    view.targetHeight = std::max(1, Graphics::screenHeight());
    engine::detail::Renderer::beginView(view);
    const Matrix4 identity(1.0f);
    for (std::size_t i = 0; i < drawn.keys.size(); ++i) {
        // Runs even when the mesh was reused, so a changed atlas still reaches its texture. The
        // one material is shared by all batches, so its texture must be set before each bind.
        m_material->setMainTexture(textureFor(drawn.keys[i]));
        if (!engine::detail::Renderer::bindMaterial(*m_material)) return;
        engine::detail::Renderer::drawMesh(*drawn.mesh, static_cast<int>(i), identity, false);
    }
    engine::detail::Device::current().collectFragments(view.targetWidth, view.targetHeight);
}

} // namespace engine::ui::detail
