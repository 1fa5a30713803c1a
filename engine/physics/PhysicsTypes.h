#pragma once

namespace engine {

/// Registers the physics module with the engine: the component types (BoxCollider, SphereCollider,
/// CapsuleCollider, MeshCollider, RigidBody, CharacterController) and their enums, the loader of
/// PhysicMaterial files, and the "physics" section of the runner's dump (every collider's type, world
/// centre and size, layer, trigger flag and body kind). Idempotent; the app and tests call it before loading.
void registerPhysicsTypes();

} // namespace engine
