#pragma once
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/SceneSystem.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class CharacterController;
class Collider;
class RigidBody;
enum class CollisionFlags;
enum class ForceMode;

/// The physics world of one scene. Each fixed step it pushes transforms moved by code since the last step
/// into the simulation, steps it by the step time, writes dynamic bodies' poses back, then delivers trigger
/// callbacks (leaves, then enters, then stays: stay comes every step an overlap lasts, the entering step
/// included) and then collision-enter callbacks. A collider that is disabled, deactivated or destroyed
/// while inside a volume sends no leave; one whose layer stops touching the volume's leaves at the next
/// step. Made by the first collider or body enabled in the scene; owned by the scene.
class PhysicsWorld final : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    /// Before the routine scheduler, so routines waiting for the step see its callbacks done.
    int order() const override { return 100; }
    void fixedStep() override;

    // Registration, by the components themselves.
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(RigidBody& body);
    void remove(RigidBody& body);

    /// Pushes moved transforms and changed fields into the simulation now.
    void syncTransforms();

    Vector3 gravity() const;
    void setGravity(Vector3 gravity);
    void setLayerMatrix(const std::array<std::uint32_t, 32>& matrix);

    std::optional<RaycastHit> raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                      std::uint32_t layerMask, QueryTriggerInteraction triggers);
    std::vector<RaycastHit> raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                       std::uint32_t layerMask, QueryTriggerInteraction triggers);
    std::optional<RaycastHit> sphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                         std::uint32_t layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> overlapSphere(Vector3 centre, float radius, std::uint32_t layerMask,
                                         QueryTriggerInteraction triggers);
    std::vector<Penetration> penetrations(const Collider& collider, float minDepth);
    std::vector<Penetration> boxPenetrations(Vector3 centre, Vector3 halfExtents, Quaternion rotation,
                                             std::uint32_t layerMask, float minDepth);
    bool bounds(const Collider& collider, Vector3& min, Vector3& max);

    /// The debug view: every registered collider with its type, world centre and size, layer, trigger flag
    /// and body kind ("static", "dynamic", "kinematic", "character"), in registration order.
    nlohmann::json debugDump();
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;

    // Used by RigidBody and CharacterController.
    Vector3 velocity(const RigidBody& body) const;
    void setVelocity(RigidBody& body, Vector3 v);
    Vector3 angularVelocity(const RigidBody& body) const;
    void setAngularVelocity(RigidBody& body, Vector3 w);
    void addForce(RigidBody& body, Vector3 force, ForceMode mode);
    void addForceAtPosition(RigidBody& body, Vector3 force, Vector3 position, ForceMode mode);
    void addTorque(RigidBody& body, Vector3 torque, ForceMode mode);
    void wakeUp(RigidBody& body);
    void sleep(RigidBody& body);
    bool isSleeping(const RigidBody& body) const;
    RigidBody* attachedBody(const Collider& collider) const;
    CollisionFlags move(CharacterController& controller, Vector3 motion);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
