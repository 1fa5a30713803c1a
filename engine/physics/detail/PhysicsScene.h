#pragma once
// The physics world of one scene, over Bullet, in plain engine types. The components and PhysicsWorld sit
// on top of this; tests drive it directly. Bullet itself stays in the .cpp files.
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class CollisionMesh;
}

namespace engine::detail {

/// Identifies a body or a collider inside one PhysicsScene. Ids only grow, so sorting by id is sorting by
/// creation order, which keeps event order the same from run to run. 0 is "none".
using PhysicsId = std::uint32_t;
inline constexpr PhysicsId kNoId = 0;

/// A rigid pose (no scale). Units: metres.
struct PhysicsPose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

/// A collision shape with its scale already applied. Units: metres.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vector3 halfExtents{0.5f};                 ///< Box.
    float radius = 0.5f;                       ///< Sphere and capsule.
    float height = 2.0f;                       ///< Capsule, end to end, caps included.
    int axis = 1;                              ///< Capsule axis: 0 x, 1 y, 2 z.
    std::shared_ptr<const CollisionMesh> mesh; ///< ConvexMesh and TriangleMesh.
    Vector3 meshScale{1.0f};                   ///< Scale applied to the mesh's positions.
    bool operator==(const ShapeDesc&) const = default;
};

enum class BodyMotion : std::uint8_t { Dynamic, Kinematic };

/// Axis bits of BodyDesc::freezePosition / freezeRotation (world axes).
inline constexpr std::uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 4;

/// Everything about a body but its colliders. The body's frame is its object's origin, which is also its
/// centre of mass.
struct BodyDesc {
    BodyMotion motion = BodyMotion::Dynamic;
    PhysicsPose pose;
    float mass = 1.0f;         ///< kg
    float drag = 0.0f;         ///< 1/s; velocity is scaled by max(0, 1 - drag * dt) each step
    float angularDrag = 0.05f; ///< 1/s; likewise for angular velocity
    bool useGravity = true;
    bool continuous = false;         ///< swept tests against fast tunnelling
    std::uint8_t freezePosition = 0; ///< kAxis bits
    std::uint8_t freezeRotation = 0; ///< kAxis bits
    int layer = 0;                   ///< layer the body's solid colliders collide as
};

/// A collider. Solid colliders on a body become part of its shape; trigger colliders on a body follow it.
struct ColliderDesc {
    ShapeDesc shape;
    PhysicsPose pose;       ///< World pose; relative to the body's frame when `body` is set.
    PhysicsId body = kNoId; ///< Owning body, or none for a static collider.
    int layer = 0;
    bool isTrigger = false;
    float friction = 0.6f;
    float bounciness = 0.0f;
    /// How a pair's values combine: 0 average, 1 multiply, 2 minimum, 3 maximum. Of two different rules the
    /// later in the order average, minimum, multiply, maximum wins.
    std::uint8_t frictionCombine = 0;
    std::uint8_t bounceCombine = 0;
};

/// An upright capsule moved only by moveCharacter.
struct CharacterDesc {
    Vector3 position{0.0f}; ///< Capsule centre, world.
    float radius = 0.5f;
    float height = 2.0f; ///< End to end.
    int layer = 0;
};

enum class ForceKind : std::uint8_t {
    Force,         ///< N, applied over the next step: dv = F * dt / m
    Acceleration,  ///< m/s^2, applied over the next step: dv = a * dt
    Impulse,       ///< N*s, now: dv = J / m
    VelocityChange ///< m/s, now: dv = v
};

/// Which sides a character move touched (bit values as the game expects them).
enum CharacterSide : std::uint8_t { kSideNone = 0, kSides = 1, kAbove = 2, kBelow = 4 };

struct CharacterMoveParams {
    float skinWidth = 0.08f;  ///< m kept between the capsule and what it touches
    float stepOffset = 0.3f;  ///< m; ledges up to this height are climbed
    float slopeLimit = 45.0f; ///< degrees from horizontal that still count as ground
    float minMoveDistance = 0.0f;
    bool wasGrounded = false; ///< last move touched below: allows stepping up
};

/// One collider touched during a character move.
struct CharacterHit {
    PhysicsId collider = kNoId;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};        ///< Surface normal, pointing towards the character.
    Vector3 moveDirection{0.0f}; ///< Unit direction of the sweep that hit.
    float moveLength = 0.0f;     ///< Distance moved in this move before the hit, m.
};

struct CharacterMoveResult {
    std::uint8_t flags = kSideNone;
    Vector3 position{0.0f};         ///< New capsule centre.
    std::vector<CharacterHit> hits; ///< One per collider, in the order first touched.
};

enum class TriggerPhase : std::uint8_t { Enter, Stay, Exit };

/// A trigger pair event: `a` < `b`, at least one of them a trigger.
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    PhysicsId a = kNoId;
    PhysicsId b = kNoId;
};

struct ContactPointInfo {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};    ///< Points from b towards a.
    float separation = 0.0f; ///< m, negative when penetrating
    float impulse = 0.0f;    ///< N*s along the normal
};

/// Two solid colliders that started touching in the last step: `a` < `b`.
struct ContactEvent {
    PhysicsId a = kNoId;
    PhysicsId b = kNoId;
    std::vector<ContactPointInfo> points;
    Vector3 relativeVelocity{0.0f}; ///< Velocity of a minus velocity of b before the step, m/s.
};

struct QueryFilter {
    std::uint32_t layerMask = 0xFFFFFFFFu;
    bool hitTriggers = true;
};

struct QueryHit {
    PhysicsId collider = kNoId;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f; ///< m along the cast from its origin
};

/// A solid collider that another one sinks into.
struct PenetrationInfo {
    PhysicsId other = kNoId;
    float depth = 0.0f;   ///< m, how far the two overlap at their deepest point (positive)
    Vector3 normal{0.0f}; ///< the way out at that point: from the other collider towards this one
};

/// Which layer pairs touch: bit b of row a. Symmetric; all on by default.
using LayerMatrix = std::array<std::uint32_t, 32>;
LayerMatrix allLayersTouch();

class PhysicsScene {
public:
    PhysicsScene();
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    /// m/s^2; (0, -9.81, 0) at first.
    Vector3 gravity() const;
    void setGravity(Vector3 gravity);

    void setLayerMatrix(const LayerMatrix& matrix);
    const LayerMatrix& layerMatrix() const;
    bool layersTouch(int a, int b) const;

    // Bodies ------------------------------------------------------------------------------------------
    PhysicsId addBody(const BodyDesc& desc);
    /// The body must have no colliders left.
    void removeBody(PhysicsId body);
    /// Applies every field but the pose. Switching motion keeps the velocity of a body that stays dynamic.
    void setBodyDesc(PhysicsId body, const BodyDesc& desc);
    const BodyDesc& bodyDesc(PhysicsId body) const;
    PhysicsPose bodyPose(PhysicsId body) const;
    /// Moves the body at once, keeping its velocity; a kinematic body gets the velocity of the move at the
    /// next step, so it carries and pushes what it touches.
    void setBodyPose(PhysicsId body, const PhysicsPose& pose);
    Vector3 velocity(PhysicsId body) const;
    void setVelocity(PhysicsId body, Vector3 v);
    /// rad/s, world axes.
    Vector3 angularVelocity(PhysicsId body) const;
    void setAngularVelocity(PhysicsId body, Vector3 w);
    void addForce(PhysicsId body, Vector3 force, ForceKind kind);
    void addForceAtPosition(PhysicsId body, Vector3 force, Vector3 worldPoint, ForceKind kind);
    void addTorque(PhysicsId body, Vector3 torque, ForceKind kind);
    void wakeUp(PhysicsId body);
    void sleep(PhysicsId body);
    bool isSleeping(PhysicsId body) const;
    /// Dynamic bodies that were awake in the last step (their pose may have changed), in id order.
    const std::vector<PhysicsId>& movedBodies() const;

    // Colliders ---------------------------------------------------------------------------------------
    PhysicsId addCollider(const ColliderDesc& desc);
    void removeCollider(PhysicsId collider);
    const ColliderDesc& colliderDesc(PhysicsId collider) const;
    /// World pose, or the pose relative to the body for a collider on a body.
    void setColliderPose(PhysicsId collider, const PhysicsPose& pose);
    void setColliderShape(PhysicsId collider, const ShapeDesc& shape);
    void setColliderLayer(PhysicsId collider, int layer);
    void setColliderMaterial(PhysicsId collider, float friction, float bounciness,
                             std::uint8_t frictionCombine = 0, std::uint8_t bounceCombine = 0);
    /// World pose of a collider as the physics world sees it now.
    PhysicsPose colliderWorldPose(PhysicsId collider) const;
    /// The body a collider belongs to, or kNoId.
    PhysicsId colliderBody(PhysicsId collider) const;
    bool isCharacter(PhysicsId collider) const;

    // Characters (they are colliders too, as trigger and query participants) ---------------------------
    PhysicsId addCharacter(const CharacterDesc& desc);
    void setCharacterPosition(PhysicsId character, Vector3 centre);
    void setCharacterShape(PhysicsId character, float radius, float height);
    /// Sweeps the capsule by `displacement`, sliding along what it meets, and leaves it where it stops.
    CharacterMoveResult moveCharacter(PhysicsId character, Vector3 displacement,
                                      const CharacterMoveParams& params);
    /// The same, into `result`, whose hit list keeps its storage: a warm move allocates nothing.
    void moveCharacter(PhysicsId character, Vector3 displacement, const CharacterMoveParams& params,
                       CharacterMoveResult& result);

    // Stepping ----------------------------------------------------------------------------------------
    /// One step of `dt` seconds, then the trigger and contact events of that step.
    void step(float dt);
    /// Trigger events of the last step: leaves, then enters, then stays, each in pair order.
    const std::vector<TriggerEvent>& triggerEvents() const;
    /// Solid pairs that began touching in the last step, in pair order.
    const std::vector<ContactEvent>& contactEvents() const;

    // Queries (they see the world as it is now) ---------------------------------------------------------
    /// Closest hit along a ray; colliders that contain the origin are not hit.
    std::optional<QueryHit> raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                    const QueryFilter& filter) const;
    /// Every hit along a ray, nearest first.
    std::vector<QueryHit> raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                     const QueryFilter& filter) const;
    /// Closest hit of a swept sphere; colliders the start sphere overlaps are not hit.
    std::optional<QueryHit> sphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                       const QueryFilter& filter) const;
    /// Colliders that overlap a sphere, in id order.
    std::vector<PhysicsId> overlapSphere(Vector3 centre, float radius, const QueryFilter& filter) const;
    /// Solid colliders that `collider` sinks into by more than `minDepth` m, each once with its deepest
    /// point, in id order: those whose layer touches its own, never triggers nor its own body's colliders.
    std::vector<PenetrationInfo> penetrations(PhysicsId collider, float minDepth) const;
    /// Solid colliders on the filter's layers that a box (`halfExtents`, turned by `rotation`) at `centre`
    /// sinks into by more than `minDepth` m, in id order, each once with its deepest point.
    std::vector<PenetrationInfo> boxPenetrations(Vector3 centre, Vector3 halfExtents, Quaternion rotation,
                                                 const QueryFilter& filter, float minDepth) const;
    /// The collider's world bounding box as the simulation holds it now, m.
    void colliderBounds(PhysicsId collider, Vector3& min, Vector3& max) const;

    std::size_t bodyCount() const;
    std::size_t colliderCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine::detail
