#pragma once
#include "engine/core/Math.h"

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class RigidBody;
class Transform;

/// A collider a CharacterController touched during one move; sent to the controller's object. The pointers
/// are valid during the callback.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr; ///< The touched collider's body, or null.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 point{0.0f};         ///< World contact point, m.
    Vector3 normal{0.0f};        ///< Surface normal at the point, towards the controller.
    Vector3 moveDirection{0.0f}; ///< Unit direction of the part of the move that hit.
    float moveLength = 0.0f;     ///< How far the move had gone when it hit, m.
};

} // namespace engine
