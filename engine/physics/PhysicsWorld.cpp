/*
 * Connects a scene's collider and body components to the simulation that moves them. Each
 * registered component gets a heap-allocated slot, owned by the world and pointed to by the
 * component, that holds its simulation id once one has been built. Registration only creates the
 * slot; sync() brings the simulation up to date, so queries, steps and character moves call it
 * before they use ids. A step then runs the simulation, writes the results to the transforms and
 * delivers callbacks. Values set on a body not yet built wait in the component itself.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/PhysicsScene.h"
#include "engine/physics/detail/ScratchPool.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/physics/detail/WorldRegistry.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace detail {

// Holds plain pointers and owns nothing: worlds add themselves on construction and remove
// themselves on destruction. Being a local static, the list exists by the time the first world
// needs it.
std::vector<PhysicsWorld*>& liveWorlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

} // namespace detail

using detail::absVec;
using detail::BodySlot;
using detail::ColliderSlot;
using detail::kNoId;
using detail::maxOf;
using detail::PhysicsId;
using detail::toShapeDesc;

namespace {

// Force leaves the switch and shares the final return, so a value outside the enum is also treated
// as Force. Without a default case, compilers can warn when a new mode is not handled.
detail::ForceKind forceKind(ForceMode mode) {
    switch (mode) {
    case ForceMode::Acceleration:
        return detail::ForceKind::Acceleration;
    case ForceMode::Impulse:
        return detail::ForceKind::Impulse;
    case ForceMode::VelocityChange:
        return detail::ForceKind::VelocityChange;
    case ForceMode::Force:
        break;
    }
    return detail::ForceKind::Force;
}

} // namespace

// Copies the shared settings before joining the live list, so a world created after a settings
// change starts with it. From then on the setters in Physics reach it through that list.
PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), m_impl(std::make_unique<Impl>(scene)) {
    m_impl->physics.setGravity(Physics::gravity());
    m_impl->physics.setLayerMatrix(Physics::layerMatrix());
    detail::liveWorlds().push_back(this);
}

// Leaves the live list first, so no later settings change is sent to a destroyed world.
PhysicsWorld::~PhysicsWorld() {
    std::erase(detail::liveWorlds(), this);
    // Components outliving their world must not call back into it.
    for (auto& c : m_impl->colliders)
        if (c->collider) {
            c->collider->m_world = nullptr;
            c->collider->m_slot = nullptr;
        }
    for (auto& b : m_impl->bodies)
        if (b->body) {
            b->body->m_world = nullptr;
            b->body->m_slot = nullptr;
        }
}

// The order matters: sync() takes in changes made since the last step before simulating, and
// writeBack() runs before the callbacks so that receivers read transforms from this step. Triggers
// are delivered ahead of contacts.
void PhysicsWorld::fixedStep() {
    Impl& s = *m_impl;
    s.sync();
    s.physics.step(Time::fixedDeltaTime());
    s.dropCarry();
    s.writeBack();
    s.deliverTriggers();
    s.deliverContacts();
}

// A collider that already has a slot, in this world or another, is left alone. The new slot has no
// simulation shape yet, so queries rely on sync() to build it.
void PhysicsWorld::add(Collider& collider) {
    if (collider.m_slot) return;
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &collider;
    // The cast is done once and kept, as characters are treated differently from other colliders
    // in several places below.
    slot->character = dynamic_cast<CharacterController*>(&collider);
    collider.m_world = this;
    collider.m_slot = slot.get();
    // The vector owns the slot through a pointer, so `m_slot` stays valid when the vector grows.
    m_impl->colliders.push_back(std::move(slot));
}

void PhysicsWorld::remove(Collider& collider) {
    ColliderSlot* s = collider.m_slot;
    if (!s) return;
    // The simulation side is taken down while the slot still exists. The component's pointers are
    // cleared next, and the slot is destroyed last, so nothing is left pointing at freed memory.
    m_impl->unbuild(*s);
    collider.m_slot = nullptr;
    collider.m_world = nullptr;
    std::erase_if(m_impl->colliders, [s](const auto& p) { return p.get() == s; });
}

void PhysicsWorld::add(RigidBody& body) {
    if (body.m_slot) return;
    auto slot = std::make_unique<BodySlot>();
    slot->body = &body;
    body.m_world = this;
    body.m_slot = slot.get();
    m_impl->bodies.push_back(std::move(slot));
    // A new body can change which body the existing colliders belong to, so the attachments have
    // to be worked out again.
    m_impl->attachmentsDirty = true;
}

void PhysicsWorld::remove(RigidBody& body) {
    Impl& s = *m_impl;
    BodySlot* slot = body.m_slot;
    if (!slot) return;
    // A body removed before it was ever built has nothing in the simulation, and its pending
    // velocities are already in the component.
    if (slot->id != kNoId) {
        // Its colliders are rebuilt, static or on another body, at the next sync.
        for (ColliderSlot* c : std::vector<ColliderSlot*>(slot->colliders))
            s.unbuild(*c);
        // Keep the velocity for a body that comes back.
        body.m_pendingVelocity = s.physics.velocity(slot->id);
        body.m_pendingAngularVelocity = s.physics.angularVelocity(slot->id);
        // Comes after the velocities are read, since the id no longer names this body afterwards.
        // The lookup entry is cleared too, so the id cannot lead to the slot freed below.
        s.physics.removeBody(slot->id);
        s.bodyById[slot->id] = nullptr;
    }
    body.m_slot = nullptr;
    body.m_world = nullptr;
    std::erase_if(s.bodies, [slot](const auto& p) { return p.get() == slot; });
    s.attachmentsDirty = true;
}

void PhysicsWorld::syncTransforms() {
    m_impl->sync();
}

Vector3 PhysicsWorld::gravity() const {
    return m_impl->physics.gravity();
}
void PhysicsWorld::setGravity(Vector3 g) {
    m_impl->physics.setGravity(g);
}
void PhysicsWorld::setLayerMatrix(const std::array<std::uint32_t, 32>& matrix) {
    m_impl->physics.setLayerMatrix(matrix);
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Syncing first lets the ray see transforms moved since the last step. The other queries in
    // this class do the same.
    m_impl->sync();
    const auto q =
        m_impl->physics.raycast(origin, direction, maxDistance, Impl::filterFor(layerMask, triggers));
    if (!q) return std::nullopt;
    return m_impl->toHit(*q);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    m_impl->sync();
    std::vector<RaycastHit> out;
    for (const auto& q :
         m_impl->physics.raycastAll(origin, direction, maxDistance, Impl::filterFor(layerMask, triggers)))
        out.push_back(m_impl->toHit(q));
    return out;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vector3 origin, float radius, Vector3 direction,
                                                   float maxDistance, std::uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    m_impl->sync();
    const auto q = m_impl->physics.sphereCast(origin, radius, direction, maxDistance,
                                              Impl::filterFor(layerMask, triggers));
    if (!q) return std::nullopt;
    return m_impl->toHit(*q);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vector3 centre, float radius, std::uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    m_impl->sync();
    std::vector<Collider*> out;
    // An id that no longer maps to a slot is skipped, so the list holds no null colliders.
    for (PhysicsId id : m_impl->physics.overlapSphere(centre, radius, Impl::filterFor(layerMask, triggers)))
        if (ColliderSlot* s = m_impl->slotOf(id)) out.push_back(s->collider);
    return out;
}

std::vector<Penetration> PhysicsWorld::penetrations(const Collider& collider, float minDepth) {
    m_impl->sync();
    std::vector<Penetration> out;
    // The slot is used only if the collider belongs to this world, because ids from another world
    // would name unrelated shapes here. The id is read after sync(), which may have just built it.
    const ColliderSlot* self = collider.m_world == this ? collider.m_slot : nullptr;
    if (!self || self->id == kNoId) return out;
    for (const auto& p : m_impl->physics.penetrations(self->id, minDepth))
        if (ColliderSlot* s = m_impl->slotOf(p.other)) out.push_back({s->collider, p.depth, p.normal});
    return out;
}

std::vector<Penetration> PhysicsWorld::boxPenetrations(Vector3 centre, Vector3 halfExtents,
                                                       Quaternion rotation, std::uint32_t layerMask,
                                                       float minDepth) {
    m_impl->sync();
    std::vector<Penetration> out;
    // The filter is fixed to Ignore, so triggers are left out whatever the global switch says.
    for (const auto& p : m_impl->physics.boxPenetrations(
             centre, halfExtents, rotation, Impl::filterFor(layerMask, QueryTriggerInteraction::Ignore),
             minDepth))
        if (ColliderSlot* s = m_impl->slotOf(p.other)) out.push_back({s->collider, p.depth, p.normal});
    return out;
}

// On false, `min` and `max` are not written.
bool PhysicsWorld::bounds(const Collider& collider, Vector3& min, Vector3& max) {
    m_impl->sync();
    const ColliderSlot* self = collider.m_world == this ? collider.m_slot : nullptr;
    if (!self || self->id == kNoId) return false;
    m_impl->physics.colliderBounds(self->id, min, max);
    return true;
}

// Works from the components and does not sync, so it can describe colliders that have no
// simulation shape yet. Sizes are in world units with the sign of the scale removed.
nlohmann::json PhysicsWorld::debugDump() {
    const Impl& s = *m_impl;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& slot : s.colliders) {
        const Collider& c = *slot->collider;
        const Transform& t = c.transform();
        const Collider::Shape shape = c.shape();
        const Vector3 scale = absVec(t.lossyScale());
        Vector3 size(0.0f);
        std::string kind = "static";
        switch (shape.kind) {
        case Collider::Shape::Kind::Box:
            size = absVec(shape.size) * scale;
            break;
        case Collider::Shape::Kind::Sphere:
            size = Vector3(2.0f * std::abs(shape.radius) * maxOf(scale));
            break;
        case Collider::Shape::Kind::Capsule: {
            // The length along the capsule's axis is never less than its diameter: a scaled radius
            // of 0.5 with a height of 0.4 is reported as 1 on each axis.
            const detail::ShapeDesc d = toShapeDesc(shape, scale);
            size = Vector3(2.0f * d.radius);
            size[d.axis] = std::max(d.height, 2.0f * d.radius);
            break;
        }
        case Collider::Shape::Kind::Mesh:
            if (shape.mesh) size = (shape.mesh->boundsMax() - shape.mesh->boundsMin()) * scale;
            break;
        }
        // Replaces the size computed above, because a character stays upright: the radius follows
        // the larger horizontal scale and the height follows Y. Radius 0.5, height 2 and scale (1,
        // 1.5, 2) give r = 1 and a size of (2, 3, 2).
        if (slot->character) {
            kind = "character";
            const float r = std::abs(shape.radius) * std::max(scale.x, scale.z);
            size = {2.0f * r, std::max(std::abs(shape.height) * scale.y, 2.0f * r), 2.0f * r};
        } else if (const BodySlot* b = slot->body ? slot->body : s.resolveBody(c)) {
            kind = b->body->isKinematic ? "kinematic" : "dynamic";
        }
        // A mesh shape is reported at its object's origin; the other kinds use their own centre
        // offset.
        const Vector3 centre =
            t.transformPoint(shape.kind == Collider::Shape::Kind::Mesh ? Vector3(0.0f) : shape.center);
        nlohmann::json e;
        e["object"] = Scene::pathOf(c.gameObject());
        e["type"] = c.type().name();
        e["center"] = {centre.x, centre.y, centre.z};
        e["size"] = {size.x, size.y, size.z};
        e["layer"] = c.gameObject().layer();
        e["trigger"] = c.isTrigger && !slot->character;
        e["body"] = kind;
        // Sleep state exists only in the simulation, so the key is left out until the body has
        // been built.
        if (kind == "dynamic" && slot->body && slot->body->id != kNoId)
            e["sleeping"] = s.physics.isSleeping(slot->body->id);
        list.push_back(std::move(e));
    }
    return list;
}

std::size_t PhysicsWorld::colliderCount() const {
    return m_impl->colliders.size();
}
std::size_t PhysicsWorld::bodyCount() const {
    return m_impl->bodies.size();
}

// Before the body is built this returns the pending value, so reading straight after setVelocity()
// gives back what was set.
Vector3 PhysicsWorld::velocity(const RigidBody& rb) const {
    if (!rb.m_slot || rb.m_slot->id == kNoId) return rb.m_pendingVelocity;
    return m_impl->physics.velocity(rb.m_slot->id);
}

void PhysicsWorld::setVelocity(RigidBody& rb, Vector3 v) {
    if (!rb.m_slot || rb.m_slot->id == kNoId) {
        rb.m_pendingVelocity = v;
        return;
    }
    m_impl->physics.setVelocity(rb.m_slot->id, v);
}

Vector3 PhysicsWorld::angularVelocity(const RigidBody& rb) const {
    if (!rb.m_slot || rb.m_slot->id == kNoId) return rb.m_pendingAngularVelocity;
    return m_impl->physics.angularVelocity(rb.m_slot->id);
}

void PhysicsWorld::setAngularVelocity(RigidBody& rb, Vector3 w) {
    if (!rb.m_slot || rb.m_slot->id == kNoId) {
        rb.m_pendingAngularVelocity = w;
        return;
    }
    m_impl->physics.setAngularVelocity(rb.m_slot->id, w);
}

// A force has no pending store as velocity has, so the body is built on demand. If that is not
// possible, the force is dropped.
void PhysicsWorld::addForce(RigidBody& rb, Vector3 force, ForceMode mode) {
    if (m_impl->ensureBuilt(rb)) m_impl->physics.addForce(rb.m_slot->id, force, forceKind(mode));
}

void PhysicsWorld::addForceAtPosition(RigidBody& rb, Vector3 force, Vector3 position, ForceMode mode) {
    if (m_impl->ensureBuilt(rb))
        m_impl->physics.addForceAtPosition(rb.m_slot->id, force, position, forceKind(mode));
}

void PhysicsWorld::addTorque(RigidBody& rb, Vector3 torque, ForceMode mode) {
    if (m_impl->ensureBuilt(rb)) m_impl->physics.addTorque(rb.m_slot->id, torque, forceKind(mode));
}

void PhysicsWorld::wakeUp(RigidBody& rb) {
    if (m_impl->ensureBuilt(rb)) m_impl->physics.wakeUp(rb.m_slot->id);
}

void PhysicsWorld::sleep(RigidBody& rb) {
    if (m_impl->ensureBuilt(rb)) m_impl->physics.sleep(rb.m_slot->id);
}

bool PhysicsWorld::isSleeping(const RigidBody& rb) const {
    return rb.m_slot && rb.m_slot->id != kNoId && m_impl->physics.isSleeping(rb.m_slot->id);
}

// Once built, the slot's own answer is final, and null means a static collider. Before that, the
// body is looked up through resolveBody(). A character never has one.
RigidBody* PhysicsWorld::attachedBody(const Collider& c) const {
    if (!c.m_slot || c.m_slot->character) return nullptr;
    const BodySlot* b = c.m_slot->id != kNoId ? c.m_slot->body : m_impl->resolveBody(c);
    return b ? b->body : nullptr;
}

CollisionFlags PhysicsWorld::move(CharacterController& cc, Vector3 motion) {
    Impl& s = *m_impl;
    ColliderSlot* slot = cc.m_slot;
    if (!slot) return CollisionFlags::None;
    // May build the character's shape, so the id is tested only afterwards. A character that still
    // has none does not move.
    s.sync();
    if (slot->id == kNoId) return CollisionFlags::None;
    Transform& t = cc.transform();
    const Vector3 before = t.position();
    detail::CharacterMoveParams params;
    // Negative settings are raised to 0 before they reach the simulation.
    params.skinWidth = std::max(cc.skinWidth, 0.0f);
    params.stepOffset = std::max(cc.stepOffset, 0.0f);
    params.slopeLimit = cc.slopeLimit;
    params.minMoveDistance = std::max(cc.minMoveDistance, 0.0f);
    params.wasGrounded = cc.m_grounded;
    // Borrowed until the function returns, because the hits are still being read while callbacks
    // run, and a callback may itself move a character.
    detail::ScratchPool<detail::CharacterMoveResult>::Lease leased(s.moveResults);
    const detail::CharacterMoveResult& result = *leased;
    const Vector3 centreBefore = s.physics.colliderWorldPose(slot->id).position;
    const Vector3 localBefore = t.localPosition();
    s.physics.moveCharacter(slot->id, motion, params, *leased);
    // A move that went nowhere leaves the transform untouched, so the velocity reads exactly zero.
    if (result.position != centreBefore) {
        // The simulation tracks the capsule's centre and the transform its origin: a centre at (3,
        // 1, 0) with an offset of (0, 1, 0) puts the object at (3, 0, 0). The second comparison
        // skips the write when rounding leaves the position unchanged.
        const Vector3 after = result.position - slot->centreOffset;
        if (after != before) t.setPosition(after);
    }
    // Moved in the step, the character is drawn between its step poses.
    if (Time::inFixedStep()) DrawnPose::recordStepMotion(t, localBefore, t.localRotation());
    // Records the transform version produced by this move, so that it is not mistaken for a later
    // change made from outside.
    slot->seenVersion = t.worldVersion();

    // Hits are delivered during the move: the controller's flags, ground state and velocity still read
    // as the previous move left them (a push uses the speed the character had coming in).
    if (!result.hits.empty()) {
        // A callback may destroy the controller, so it is watched through a handle that is checked
        // before each hit and again after the loop.
        Handle<CharacterController> self(&cc);
        // The components are copied as handles because a callback may add or remove some, which
        // would upset a loop over the live list. Destroyed ones then read as null and are skipped.
        detail::ScratchPool<std::vector<Handle<Component>>>::Lease listeners(s.receiverLists);
        for (const auto& comp : cc.gameObject().components())
            listeners->emplace_back(comp.get());
        for (const detail::CharacterHit& h : result.hits) {
            const ColliderSlot* other = s.slotOf(h.collider);
            if (!other || !self) continue;
            ControllerColliderHit hit;
            hit.controller = &cc;
            hit.collider = other->collider;
            hit.rigidbody = other->body ? other->body->body : nullptr;
            hit.gameObject = &other->collider->gameObject();
            hit.transform = &other->collider->transform();
            hit.point = h.point;
            hit.normal = h.normal;
            hit.moveDirection = h.moveDirection;
            hit.moveLength = h.moveLength;
            for (Handle<Component>& l : *listeners)
                if (Component* c = l.get(); c && !c->isDestroying()) c->onControllerColliderHit(hit);
        }
        // The controller is gone, so its fields must not be written; the flags come from the
        // borrowed result instead.
        if (!self) return static_cast<CollisionFlags>(result.flags);
    }
    cc.m_flags = static_cast<CollisionFlags>(result.flags);
    // Also feeds the next move, which passes it on as `wasGrounded`.
    cc.m_grounded = (result.flags & detail::kBelow) != 0;
    const float dt = Time::deltaTime();
    // Uses the distance actually covered, not the motion asked for: 0.1 m in 0.02 s reads as 5
    // m/s, and a blocked move reads as zero. A zero time step gives zero velocity instead of a
    // division by zero.
    cc.m_velocity = dt > 0.0f ? (t.position() - before) / dt : Vector3(0.0f);
    return cc.m_flags;
}

} // namespace engine
