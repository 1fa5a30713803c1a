/*
 * Appends quads to shared vertex and index lists and splits the indices into runs that sample one
 * texture. Only the last batch is compared, which keeps the drawing order: textures A, B, A give
 * three batches.
 */
#include "engine/ui/detail/UiGeometry.h"

namespace engine::ui::detail {

void UiGeometry::addQuad(const Vector3 (&corners)[4], Vector2 uvBottomLeft, Vector2 uvTopRight, Color color,
                         const UiTextureKey& key) {
    const auto base = static_cast<std::uint32_t>(m_vertices.size());
    const Vector2 uvs[4] = {
        uvBottomLeft, {uvBottomLeft.x, uvTopRight.y}, uvTopRight, {uvTopRight.x, uvBottomLeft.y}};
    for (int i = 0; i < 4; ++i)
        m_vertices.push_back({corners[i], uvs[i], color});
    if (m_batches.empty() || !m_batches.back().key.sameAs(key))
        m_batches.push_back({key, static_cast<std::uint32_t>(m_indices.size()), 0});
    // Two triangles share the diagonal from bottom left to top right. For a second quad base is 4,
    // giving 4-5-6 and 4-6-7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m_indices.push_back(base + i);
    m_batches.back().indexCount += 6;
}

void UiGeometry::clear() {
    m_vertices.clear();
    m_indices.clear();
    m_batches.clear();
}

} // namespace engine::ui::detail
