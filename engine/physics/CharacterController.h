#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// Which sides a CharacterController move touched. Combine with |; test with any().
enum class CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool any(CollisionFlags a, CollisionFlags bits) {
    return (static_cast<int>(a) & static_cast<int>(bits)) != 0;
}

/// An upright capsule moved only by `move`: it slides along walls, climbs steps up to `stepOffset` and
/// slopes up to `slopeLimit`, keeps `skinWidth` from what it touches, and reports the sides it touched.
/// Forces and bodies do not move it and it does not push bodies (onControllerColliderHit can). It takes
/// part in trigger volumes like a body, and dynamic bodies rest on it. Setting its object's position
/// teleports it; a parent's motion carries it.
class CharacterController final : public Collider {
    GW_REFLECT(CharacterController);

    float slopeLimit = 45.0f;     ///< Degrees from horizontal still walkable.
    float stepOffset = 0.3f;      ///< m; must not exceed the height.
    float skinWidth = 0.08f;      ///< m kept between the capsule and what it touches.
    float minMoveDistance = 0.0f; ///< m; shorter moves do nothing.
    Vector3 center{0.0f};         ///< Capsule centre in local space.
    float radius = 0.5f;          ///< m before scale.
    float height = 2.0f;          ///< m end to end, before scale.

    /// Moves by a world displacement (no gravity is added) and returns the sides touched. Calls
    /// onControllerColliderHit on this object's components for each collider touched.
    CollisionFlags move(Vector3 motion);
    /// True when the last move touched below.
    bool isGrounded() const { return m_grounded; }
    /// The last move's actual displacement over the step time, m/s (zero against a wall, parent motion not
    /// included).
    Vector3 velocity() const { return m_velocity; }
    CollisionFlags collisionFlags() const { return m_flags; }

    Shape shape() const override;

private:
    friend class PhysicsWorld;
    bool m_grounded = false;
    Vector3 m_velocity{0.0f};
    CollisionFlags m_flags = CollisionFlags::None;
};

} // namespace engine
