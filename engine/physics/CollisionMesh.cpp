/*
 * Builds collision meshes from triangles and derives from them the two forms Bullet needs: the
 * points of a convex hull and a triangle tree. fromTriangles checks the data, stores it and
 * computes the bounds; box goes through it as well. The derived forms are built at the first
 * request and then kept, so a mesh's triangles must not change after that.
 */
#include "engine/physics/CollisionMesh.h"

#include "engine/core/Assert.h"
#include "engine/physics/detail/CollisionMeshCache.h"
#include "engine/physics/detail/Finite.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

namespace engine {

std::shared_ptr<CollisionMesh> CollisionMesh::fromTriangles(std::vector<Vector3> positions,
                                                            std::vector<std::uint32_t> indices,
                                                            std::string name) {
    GW_ASSERT(indices.size() % 3 == 0, "CollisionMesh::fromTriangles(): index count is not a multiple of 3");
    for (std::uint32_t i : indices)
        GW_ASSERT(i < positions.size(), "CollisionMesh::fromTriangles(): index past the end of positions");
    const bool finite =
        std::all_of(positions.begin(), positions.end(), [](Vector3 p) { return detail::finite(p); });
    GW_ASSERT(finite, "CollisionMesh::fromTriangles(): a position is not finite");
    // Refused triangles leave an empty mesh, which collides with nothing.
    if (!finite) {
        // Both go together: indices without positions would point at nothing.
        positions.clear();
        indices.clear();
    }
    std::shared_ptr<CollisionMesh> mesh(new CollisionMesh());
    mesh->setName(std::move(name));
    mesh->m_positions = std::move(positions);
    mesh->m_indices = std::move(indices);
    if (!mesh->m_positions.empty()) {
        // The bounds start at the first point, not at zero: a mesh spanning x = 5 to 8 would
        // otherwise get a minimum of 0.
        mesh->m_min = mesh->m_max = mesh->m_positions.front();
        for (const Vector3& p : mesh->m_positions) {
            mesh->m_min = glm::min(mesh->m_min, p);
            mesh->m_max = glm::max(mesh->m_max, p);
        }
    }
    return mesh;
}

std::shared_ptr<CollisionMesh> CollisionMesh::box(Vector3 size, std::string name) {
    const Vector3 h = size * 0.5f;
    std::vector<Vector3> p;
    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (+x,
    // -y, +z). The index list below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        p.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    // Two triangles per face, wound outwards.
    std::vector<std::uint32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return fromTriangles(std::move(p), std::move(idx), std::move(name));
}

// Defined here, where CollisionMeshCache is a complete type, as destroying `m_cache` requires.
CollisionMesh::~CollisionMesh() = default;

detail::CollisionMeshCache& CollisionMesh::cache() const {
    if (!m_cache) m_cache = std::make_unique<detail::CollisionMeshCache>();
    return *m_cache;
}

namespace detail {

// call_once lets one thread build the points while others wait, and `mesh` is read in that first
// call only. A mesh without positions gives an empty list.
const std::vector<btVector3>& CollisionMeshCache::hullPoints(const CollisionMesh& mesh) {
    std::call_once(m_hullOnce, [&] {
        const auto& pos = mesh.positions();
        if (pos.empty()) return;
        std::vector<float> coords;
        coords.reserve(pos.size() * 3);
        for (const Vector3& p : pos)
            coords.insert(coords.end(), {p.x, p.y, p.z});
        btConvexHullComputer hull;
        // The two zeros ask for no shrinking, so the hull keeps the mesh's full extent.
        hull.compute(coords.data(), sizeof(float) * 3, static_cast<int>(pos.size()), 0, 0);
        for (int i = 0; i < hull.vertices.size(); ++i)
            m_hull.push_back(hull.vertices[i]);
        // If no hull could be computed, all the points are used instead; they span the same convex
        // shape.
        if (m_hull.empty())
            for (const Vector3& p : pos)
                m_hull.emplace_back(p.x, p.y, p.z);
    });
    return m_hull;
}

// Null for a mesh without triangles. The tree stays owned by this cache.
btBvhTriangleMeshShape* CollisionMeshCache::triangleTree(const CollisionMesh& mesh) {
    std::call_once(m_treeOnce, [&] {
        if (mesh.triangleCount() == 0) return;
        for (const Vector3& p : mesh.positions())
            m_vertices.insert(m_vertices.end(), {p.x, p.y, p.z});
        for (std::uint32_t i : mesh.indices())
            m_indices.push_back(static_cast<int>(i));
        // Bullet keeps pointers into `m_indices` and `m_vertices` instead of copying them, so both
        // must be filled before this and not grow afterwards. The strides are three ints per
        // triangle and three btScalars per vertex.
        m_array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(mesh.triangleCount()), m_indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh.positions().size()), m_vertices.data(),
            static_cast<int>(3 * sizeof(btScalar)));
        m_tree = std::make_unique<btBvhTriangleMeshShape>(m_array.get(), true);
    });
    return m_tree.get();
}

} // namespace detail
} // namespace engine
