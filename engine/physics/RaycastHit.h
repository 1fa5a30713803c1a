#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;
class Transform;

/// The result of a ray or sphere cast. The pointers stay valid until the collider is disabled or destroyed.
struct RaycastHit {
    Vector3 point{0.0f};   ///< World hit point, m.
    Vector3 normal{0.0f};  ///< Unit surface normal at the point, facing the cast.
    float distance = 0.0f; ///< From the cast's origin along its direction, m (for spheres: the travel).
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr; ///< The collider's body, or null.
    Transform* transform = nullptr; ///< The collider's transform.
};

} // namespace engine
