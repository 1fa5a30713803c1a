#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

#include <memory>

namespace engine {

class CollisionMesh;
class PhysicMaterial;
class PhysicsWorld;
class RigidBody;

namespace detail {
struct ColliderSlot;
}

/// Base of every collider. A collider takes its object's layer; it belongs to the nearest RigidBody on its
/// object or above it (moving with that body), or is static. Registered with the scene's PhysicsWorld
/// while enabled and active; its fields may be changed at any time and take effect at the next step or
/// cast.
class Collider : public Component {
    GW_REFLECT(Collider);

    /// A trigger volume reports enter, stay and leave instead of blocking.
    bool isTrigger = false;
    /// Friction and bounciness; null uses the defaults (friction 0.6, no bounce).
    std::shared_ptr<PhysicMaterial> material;

    /// The body this collider moves with, or null when it is static or not registered.
    RigidBody* attachedRigidbody() const;

    /// The collider's shape in its object's local space, before the object's scale.
    struct Shape {
        enum class Kind { Box, Sphere, Capsule, Mesh };
        Kind kind = Kind::Box;
        Vector3 center{0.0f};
        Vector3 size{1.0f};  ///< Box: full size.
        float radius = 0.5f; ///< Sphere and capsule.
        float height = 2.0f; ///< Capsule, end to end.
        int direction = 1;   ///< Capsule axis: 0 x, 1 y, 2 z.
        std::shared_ptr<const CollisionMesh> mesh;
        bool convex = false; ///< Mesh: use the convex hull.
        bool operator==(const Shape&) const = default;
    };
    virtual Shape shape() const = 0;

    ~Collider() override;

protected:
    Collider() = default;
    void onEnable() override;
    void onDisable() override;
    /// The world it is registered with, or null.
    PhysicsWorld* world() const { return m_world; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_world = nullptr;
    detail::ColliderSlot* m_slot = nullptr;
};

} // namespace engine
