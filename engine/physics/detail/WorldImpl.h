#pragma once
// What a PhysicsWorld keeps per registered component, and its working parts: the sync from the scene into
// the simulation (WorldSync.cpp), the delivery of trigger and contact callbacks (WorldEvents.cpp), and the
// public face with the queries and the character move (PhysicsWorld.cpp).
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/detail/PhysicsScene.h"
#include "engine/physics/detail/ScratchPool.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class CharacterController;
class RigidBody;
class Scene;
class Transform;

namespace detail {

struct ColliderSlot;

/// A registered RigidBody and the simulation body made for it (id 0 until the next sync builds it).
struct BodySlot {
    RigidBody* body = nullptr;
    PhysicsId id = kNoId;
    std::uint64_t seenVersion = 0;
    BodyDesc applied;
    std::vector<ColliderSlot*> colliders; ///< Built colliders that belong to it.
    // Its pose relative to its parent when last seen, to tell a parent's motion from a move by code.
    const Transform* seenParent = nullptr;
    Vector3 seenLocalPosition{0.0f};
    Quaternion seenLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// m/s of a kinematic parent's motion handed to the body for the coming step.
    Vector3 carry{0.0f};
};

/// A registered collider (or character controller) and what was last handed to the simulation.
struct ColliderSlot {
    Collider* collider = nullptr;
    CharacterController* character = nullptr;
    PhysicsId id = kNoId;
    BodySlot* body = nullptr;
    std::uint64_t seenVersion = 0;
    Collider::Shape shape;
    Vector3 scale{1.0f}; ///< |lossy scale| when the transform last moved.
    ColliderDesc applied;
    Vector3 centreOffset{0.0f}; ///< Characters: capsule centre minus object position.
};

/// Pose differences below this are rounding, not a move.
constexpr float kPoseTolerance = 1e-5f;

Vector3 absVec(Vector3 v);
float maxOf(Vector3 v);
/// The simulation's shape for a collider's shape under an object scale (|lossy scale|).
ShapeDesc toShapeDesc(const Collider::Shape& s, Vector3 scale);

} // namespace detail

struct PhysicsWorld::Impl {
    using BodySlot = detail::BodySlot;
    using ColliderSlot = detail::ColliderSlot;
    using PhysicsId = detail::PhysicsId;

    explicit Impl(Scene& s) : scene(s) {}

    Scene& scene;
    detail::PhysicsScene physics;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<ColliderSlot*> colliderById; ///< Index: simulation collider id.
    std::vector<BodySlot*> bodyById;         ///< Index: simulation body id.
    bool attachmentsDirty = false;

    // Lists callbacks are delivered from, kept so that a warm step allocates nothing. The events are
    // copies: a callback that removes a collider edits the scene's own lists.
    detail::ScratchPool<std::vector<detail::TriggerEvent>> triggerLists;
    detail::ScratchPool<std::vector<detail::ContactEvent>> contactLists;
    detail::ScratchPool<std::vector<Handle<Component>>> receiverLists;
    detail::ScratchPool<detail::CharacterMoveResult> moveResults;

    ColliderSlot* slotOf(PhysicsId id) const { return id < colliderById.size() ? colliderById[id] : nullptr; }

    void map(ColliderSlot& s) {
        if (colliderById.size() <= s.id) colliderById.resize(s.id + 1, nullptr);
        colliderById[s.id] = &s;
    }

    BodySlot* resolveBody(const Collider& c) const;
    void unbuild(ColliderSlot& s);

    // The scene into the simulation, before each step and before a query.
    void syncBody(BodySlot& s);
    static void rememberLocalPose(BodySlot& s, const Transform& t);
    /// A dynamic body whose own local pose is unchanged under the same parent, moved without turning,
    /// below a kinematic body: the parent's motion carries it.
    bool carriedByKinematicParent(const BodySlot& s, const detail::PhysicsPose& target) const;
    /// After a step: a carried body keeps only its own motion.
    void dropCarry();
    void syncCollider(ColliderSlot& s);
    void syncCharacter(ColliderSlot& s);
    void sync();
    /// Builds a body registered since the last sync; false if it still is not (its pose is not finite).
    bool ensureBuilt(const RigidBody& rb);
    /// After a step: moved bodies' poses back into their transforms.
    void writeBack();

    // Callbacks of the step just made.
    void deliverTriggers();
    Collision collisionFor(const ColliderSlot& self, const ColliderSlot& other, const detail::ContactEvent& e,
                           bool selfIsA) const;
    void deliverContacts();

    RaycastHit toHit(const detail::QueryHit& q) const {
        RaycastHit hit;
        hit.point = q.point;
        hit.normal = q.normal;
        hit.distance = q.distance;
        if (ColliderSlot* s = slotOf(q.collider)) {
            hit.collider = s->collider;
            hit.rigidbody = s->body ? s->body->body : nullptr;
            hit.transform = &s->collider->transform();
        }
        return hit;
    }

    static detail::QueryFilter filterFor(std::uint32_t mask, QueryTriggerInteraction q) {
        detail::QueryFilter f;
        f.layerMask = mask;
        f.hitTriggers = q == QueryTriggerInteraction::Collide ||
                        (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers());
        return f;
    }
};

} // namespace engine
