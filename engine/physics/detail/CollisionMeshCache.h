#pragma once
// Bullet data built once per CollisionMesh and shared by every collider made from it.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <mutex>
#include <vector>

namespace engine {
class CollisionMesh;
}

namespace engine::detail {

struct CollisionMeshCache {
    /// Corner points of the mesh's convex hull, unscaled.
    const std::vector<btVector3>& hullPoints(const CollisionMesh& mesh);
    /// A triangle tree over the whole mesh, unscaled; null for a mesh without triangles.
    btBvhTriangleMeshShape* triangleTree(const CollisionMesh& mesh);

private:
    std::once_flag m_hullOnce;
    std::once_flag m_treeOnce;
    std::vector<btVector3> m_hull;
    std::vector<int> m_indices;
    std::vector<btScalar> m_vertices;
    std::unique_ptr<btTriangleIndexVertexArray> m_array;
    std::unique_ptr<btBvhTriangleMeshShape> m_tree;
};

} // namespace engine::detail
