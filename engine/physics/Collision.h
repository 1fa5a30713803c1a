#pragma once
#include "engine/core/Math.h"
#include "engine/physics/ContactPoint.h"

#include <vector>

namespace engine {

class Collider;
class GameObject;
class RigidBody;
class Transform;

/// What onCollisionEnter receives: the other side of a new contact between solid colliders. The pointers
/// are valid during the callback.
struct Collision {
    Collider* collider = nullptr;     ///< The other collider.
    RigidBody* rigidbody = nullptr;   ///< The other collider's body, or null for a static collider.
    GameObject* gameObject = nullptr; ///< The other collider's object.
    Transform* transform = nullptr;   ///< Its transform.
    /// Velocity of the other side minus this side's, before the step that made the contact, m/s.
    Vector3 relativeVelocity{0.0f};
    /// Sum of the contact impulses, pointing towards this side, N*s.
    Vector3 impulse{0.0f};
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& getContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

} // namespace engine
