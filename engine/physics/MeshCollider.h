#pragma once
#include "engine/physics/Collider.h"

#include <functional>
#include <memory>

namespace engine {

class GameObject;

/// A collider made from a triangle mesh: the exact triangles for static and kinematic level geometry, or
/// their convex hull for moving bodies and triggers (which always use the hull, `convex` or not).
class MeshCollider final : public Collider {
    GW_REFLECT(MeshCollider);

    /// Use the convex hull of the mesh.
    bool convex = false;
    /// The triangles. When null, the mesh source gives the object's own mesh (its MeshFilter's).
    std::shared_ptr<CollisionMesh> sharedMesh;

    /// Turns an object's drawn mesh into collision triangles; installed by the render module so that physics
    /// never depends on it. It should cache: it is asked at every step for each MeshCollider without a mesh.
    using MeshSource = std::function<std::shared_ptr<CollisionMesh>(const GameObject&)>;
    static void setMeshSource(MeshSource source);

    Shape shape() const override;
};

} // namespace engine
