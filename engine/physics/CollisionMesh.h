#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace detail {
struct CollisionMeshCache;
}

/// Triangle data a MeshCollider is built from: positions in the mesh's own space (metres) and three indices
/// per triangle. Immutable once made; shared by every collider that uses it. The render module's meshes
/// hand their triangles over through `fromTriangles` (see MeshCollider::setMeshSource), so physics never
/// depends on the renderer.
class CollisionMesh final : public Asset {
public:
    /// Makes a mesh from a triangle list. Indices past the end of `positions`, a count that is not a
    /// multiple of three and a non-finite position are programmer errors (the last leaves the mesh empty).
    static std::shared_ptr<CollisionMesh>
    fromTriangles(std::vector<Vector3> positions, std::vector<std::uint32_t> indices, std::string name = {});
    /// An axis-aligned box mesh centred on the origin (12 triangles), for tests and built-in shapes.
    static std::shared_ptr<CollisionMesh> box(Vector3 size, std::string name = {});

    ~CollisionMesh() override;
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    const std::vector<Vector3>& positions() const { return m_positions; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    std::size_t triangleCount() const { return m_indices.size() / 3; }
    /// Axis-aligned bounds of the positions, in the mesh's space.
    Vector3 boundsMin() const { return m_min; }
    Vector3 boundsMax() const { return m_max; }

    /// Physics-side data built on first use (hull points, triangle tree); owned by this mesh.
    detail::CollisionMeshCache& cache() const;

private:
    CollisionMesh() = default;

    std::vector<Vector3> m_positions;
    std::vector<std::uint32_t> m_indices;
    Vector3 m_min{0.0f};
    Vector3 m_max{0.0f};
    mutable std::unique_ptr<detail::CollisionMeshCache> m_cache;
};

} // namespace engine
