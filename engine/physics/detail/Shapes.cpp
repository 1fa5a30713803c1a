/*
 * Turns a shape description into a Bullet collision shape. Boxes, spheres and capsules are built
 * from their numbers alone, with signs dropped and tiny sizes raised to a small minimum. The mesh
 * kinds take hull points or a triangle tree from the mesh's cache and return the mesh in keepAlive
 * beside the shape. A mesh kind with nothing to build from gives a btEmptyShape.
 */
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/detail/BulletScene.h"
#include "engine/physics/detail/CollisionMeshCache.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {
// Bullet's default margin, shrunk for small shapes so a thin box keeps its true size.
constexpr float kMaxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;
// Hulls are inflated by their margin; keep it small so convex meshes keep their size.
constexpr float kHullMargin = 0.005f;

btVector3 absScale(Vector3 s) {
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}
} // namespace

BuiltShape buildShape(const ShapeDesc& d) {
    BuiltShape out;
    switch (d.kind) {
    case ShapeKind::Box: {
        const btVector3 he(std::max(std::abs(d.halfExtents.x), kMinExtent),
                           std::max(std::abs(d.halfExtents.y), kMinExtent),
                           std::max(std::abs(d.halfExtents.z), kMinExtent));
        auto box = std::make_unique<btBoxShape>(he);
        // The margin must stay below the smallest half extent: half extents of 0.02, 1, 1 give
        // min(0.04, 0.01) = 0.01.
        box->setMargin(std::min(kMaxMargin, 0.5f * std::min({he.x(), he.y(), he.z()})));
        out.shape = std::move(box);
        break;
    }
    case ShapeKind::Sphere:
        out.shape = std::make_unique<btSphereShape>(std::max(std::abs(d.radius), kMinExtent));
        break;
    case ShapeKind::Capsule: {
        const float r = std::max(std::abs(d.radius), kMinExtent);
        // Bullet wants the length between the cap centres, so both radii come off the full height:
        // height 2 and radius 0.5 leave 1. A height below the diameter leaves 0, which is a
        // sphere.
        const float cylinder = std::max(std::abs(d.height) - 2.0f * r, 0.0f);
        if (d.axis == 0)
            out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (d.axis == 2)
            out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else
            out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        break;
    }
    case ShapeKind::ConvexMesh: {
        if (!d.mesh || d.mesh->positions().empty()) {
            out.shape = std::make_unique<btEmptyShape>();
            break;
        }
        const auto& points = d.mesh->cache().hullPoints(*d.mesh);
        auto hull = std::make_unique<btConvexHullShape>(&points[0].x(), static_cast<int>(points.size()),
                                                        static_cast<int>(sizeof(btVector3)));
        hull->setLocalScaling(absScale(d.meshScale));
        hull->setMargin(kHullMargin);
        out.shape = std::move(hull);
        out.keepAlive = d.mesh;
        break;
    }
    case ShapeKind::TriangleMesh: {
        btBvhTriangleMeshShape* tree = d.mesh ? d.mesh->cache().triangleTree(*d.mesh) : nullptr;
        if (!tree) {
            out.shape = std::make_unique<btEmptyShape>();
            break;
        }
        // The wrapper adds the scale and only points at the tree, so one tree can serve several
        // sizes; keepAlive holds the mesh it came from.
        out.shape = std::make_unique<btScaledBvhTriangleMeshShape>(tree, absScale(d.meshScale));
        out.keepAlive = d.mesh;
        break;
    }
    }
    return out;
}

} // namespace engine::detail
