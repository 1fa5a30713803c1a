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

std::vector<PhysicsWorld*>& liveWorlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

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

} // namespace detail

using detail::BodySlot;
using detail::ColliderSlot;
using detail::kNoId;
using detail::PhysicsId;

namespace {

constexpr float kPoseTolerance = 1e-5f;

bool samePose(const detail::PhysicsPose& a, const detail::PhysicsPose& b) {
    return math::approx(a.position, b.position, kPoseTolerance) &&
           math::approx(a.rotation, b.rotation, kPoseTolerance);
}

bool sameSettings(const detail::BodyDesc& a, const detail::BodyDesc& b) {
    return a.motion == b.motion && a.mass == b.mass && a.drag == b.drag && a.angularDrag == b.angularDrag &&
           a.useGravity == b.useGravity && a.continuous == b.continuous &&
           a.freezePosition == b.freezePosition && a.freezeRotation == b.freezeRotation && a.layer == b.layer;
}

detail::BodyDesc describe(const RigidBody& rb) {
    detail::BodyDesc d;
    d.motion = rb.isKinematic ? detail::BodyMotion::Kinematic : detail::BodyMotion::Dynamic;
    d.mass = rb.mass;
    d.drag = rb.drag;
    d.angularDrag = rb.angularDrag;
    d.useGravity = rb.useGravity;
    d.continuous = rb.collisionDetectionMode != CollisionDetectionMode::Discrete;
    const int c = static_cast<int>(rb.constraints);
    d.freezePosition = static_cast<std::uint8_t>(
        ((c & 2) ? detail::kAxisX : 0) | ((c & 4) ? detail::kAxisY : 0) | ((c & 8) ? detail::kAxisZ : 0));
    d.freezeRotation = static_cast<std::uint8_t>(
        ((c & 16) ? detail::kAxisX : 0) | ((c & 32) ? detail::kAxisY : 0) | ((c & 64) ? detail::kAxisZ : 0));
    d.layer = rb.gameObject().layer();
    return d;
}

detail::PhysicsPose poseOf(const Transform& t) {
    return {t.position(), t.rotation()};
}

Vector3 absVec(Vector3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}
float maxOf(Vector3 v) {
    return std::max({v.x, v.y, v.z});
}

detail::ShapeDesc toShapeDesc(const Collider::Shape& s, Vector3 scale) {
    detail::ShapeDesc d;
    switch (s.kind) {
    case Collider::Shape::Kind::Box:
        d.kind = detail::ShapeKind::Box;
        d.halfExtents = absVec(s.size) * 0.5f * scale;
        break;
    case Collider::Shape::Kind::Sphere:
        d.kind = detail::ShapeKind::Sphere;
        d.radius = std::abs(s.radius) * maxOf(scale);
        break;
    case Collider::Shape::Kind::Capsule: {
        d.kind = detail::ShapeKind::Capsule;
        d.axis = std::clamp(s.direction, 0, 2);
        const int a = d.axis, b = (a + 1) % 3, c = (a + 2) % 3;
        d.radius = std::abs(s.radius) * std::max(scale[b], scale[c]);
        d.height = std::abs(s.height) * scale[a];
        break;
    }
    case Collider::Shape::Kind::Mesh:
        d.kind = s.convex ? detail::ShapeKind::ConvexMesh : detail::ShapeKind::TriangleMesh;
        d.mesh = s.mesh;
        d.meshScale = scale;
        break;
    }
    return d;
}

/// Pose of `world` in the frame of `frame`.
detail::PhysicsPose relative(const detail::PhysicsPose& frame, const detail::PhysicsPose& world) {
    const Quaternion inv = glm::inverse(frame.rotation);
    return {inv * (world.position - frame.position), math::normalize(inv * world.rotation)};
}

/// Every component on the objects that hear about a collider's events: its own object and, when it is on
/// a child, its body's object. Taken as handles so callbacks may destroy or add things.
void receivers(const Collider& c, const BodySlot* body, std::vector<Handle<Component>>& out) {
    out.clear();
    auto addObject = [&](const GameObject& o) {
        for (const auto& comp : o.components())
            out.emplace_back(comp.get());
    };
    addObject(c.gameObject());
    if (body && &body->body->gameObject() != &c.gameObject()) addObject(body->body->gameObject());
}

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

struct PhysicsWorld::Impl {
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

    BodySlot* resolveBody(const Collider& c) const {
        for (const Transform* t = &c.transform(); t; t = t->parent())
            for (const auto& comp : t->gameObject().components())
                if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->m_slot && !rb->isDestroying())
                    return rb->m_slot;
        return nullptr;
    }

    void unbuild(ColliderSlot& s) {
        if (s.id == kNoId) return;
        physics.removeCollider(s.id);
        colliderById[s.id] = nullptr;
        if (s.body) std::erase(s.body->colliders, &s);
        s.id = kNoId;
        s.body = nullptr;
    }

    void syncBody(BodySlot& s) {
        RigidBody& rb = *s.body;
        const Transform& t = rb.transform();
        detail::BodyDesc d = describe(rb);
        if (s.id == kNoId) {
            d.pose = poseOf(t);
            s.id = physics.addBody(d);
            if (bodyById.size() <= s.id) bodyById.resize(s.id + 1, nullptr);
            bodyById[s.id] = &s;
            if (rb.m_pendingVelocity != Vector3(0.0f)) physics.setVelocity(s.id, rb.m_pendingVelocity);
            if (rb.m_pendingAngularVelocity != Vector3(0.0f))
                physics.setAngularVelocity(s.id, rb.m_pendingAngularVelocity);
            rb.m_pendingVelocity = rb.m_pendingAngularVelocity = Vector3(0.0f);
            s.applied = d;
            s.seenVersion = t.worldVersion();
            rememberLocalPose(s, t);
            attachmentsDirty = true;
            return;
        }
        d.pose = s.applied.pose;
        if (!sameSettings(d, s.applied)) {
            physics.setBodyDesc(s.id, d);
            s.applied = d;
        }
        if (t.worldVersion() != s.seenVersion) {
            const detail::PhysicsPose target = poseOf(t);
            if (carriedByKinematicParent(s, target)) {
                // The parent's own velocity would push a body that its motion already carries: for the
                // step the body moves at the parent's speed too, and that share is taken back afterwards.
                const Vector3 own = physics.velocity(s.id) - s.carry;
                s.carry = (target.position - s.applied.pose.position) / Time::fixedDeltaTime();
                physics.setVelocity(s.id, own + s.carry);
            }
            s.applied.pose = target;
            physics.setBodyPose(s.id, s.applied.pose);
            s.seenVersion = t.worldVersion();
        }
        rememberLocalPose(s, t);
    }

    static void rememberLocalPose(BodySlot& s, const Transform& t) {
        s.seenParent = t.parent();
        s.seenLocalPosition = t.localPosition();
        s.seenLocalRotation = t.localRotation();
    }

    /// A dynamic body whose own local pose is unchanged under the same parent, moved without turning,
    /// below a kinematic body: the parent's motion carries it.
    bool carriedByKinematicParent(const BodySlot& s, const detail::PhysicsPose& target) const {
        const Transform& t = s.body->transform();
        if (s.applied.motion != detail::BodyMotion::Dynamic || !t.parent() || t.parent() != s.seenParent)
            return false;
        if (t.localPosition() != s.seenLocalPosition || t.localRotation() != s.seenLocalRotation)
            return false;
        if (!math::approx(target.rotation, s.applied.pose.rotation, kPoseTolerance)) return false;
        for (const Transform* p = t.parent(); p; p = p->parent())
            if (const RigidBody* rb = p->gameObject().getComponent<RigidBody>(); rb && rb->m_slot)
                return rb->isKinematic;
        return false;
    }

    /// After a step: a carried body keeps only its own motion.
    void dropCarry() {
        for (auto& b : bodies) {
            if (b->carry == Vector3(0.0f) || b->id == kNoId) continue;
            detail::PhysicsPose pose = physics.bodyPose(b->id);
            pose.position -= b->carry * Time::fixedDeltaTime();
            physics.setBodyPose(b->id, pose);
            physics.setVelocity(b->id, physics.velocity(b->id) - b->carry);
            b->carry = Vector3(0.0f);
        }
    }

    void syncCollider(ColliderSlot& s) {
        Collider& c = *s.collider;
        const Transform& t = c.transform();
        const bool moved = t.worldVersion() != s.seenVersion;
        BodySlot* body = (attachmentsDirty || moved || s.id == kNoId) ? resolveBody(c) : s.body;
        if (s.id != kNoId && body != s.body) unbuild(s);
        const Collider::Shape shape = c.shape();
        detail::ColliderDesc d = s.applied;
        const bool geometry = s.id == kNoId || moved || !(shape == s.shape);
        if (geometry) {
            if (s.id == kNoId || moved) s.scale = absVec(t.lossyScale());
            d.shape = toShapeDesc(shape, s.scale);
            const Vector3 centre = shape.kind == Collider::Shape::Kind::Mesh ? Vector3(0.0f) : shape.center;
            if (body && &body->body->gameObject() == &c.gameObject()) {
                // On the body's own object: exact, so resting bodies are not rebuilt for rounding.
                d.pose = {t.lossyScale() * centre, math::identity()};
            } else {
                const detail::PhysicsPose world{t.transformPoint(centre), t.rotation()};
                if (body) {
                    const Transform& bt = body->body->transform();
                    d.pose = relative({bt.position(), bt.rotation()}, world);
                } else {
                    d.pose = world;
                }
            }
        }
        d.body = body ? body->id : kNoId;
        d.layer = c.gameObject().layer();
        d.isTrigger = c.isTrigger;
        if (const PhysicMaterial* m = c.material.get()) {
            d.friction = m->dynamicFriction;
            d.bounciness = m->bounciness;
            d.frictionCombine = static_cast<std::uint8_t>(m->frictionCombine);
            d.bounceCombine = static_cast<std::uint8_t>(m->bounceCombine);
        } else {
            d.friction = 0.6f;
            d.bounciness = 0.0f;
            d.frictionCombine = d.bounceCombine = 0;
        }
        if (s.id != kNoId && d.isTrigger != s.applied.isTrigger) unbuild(s);
        if (s.id == kNoId) {
            s.id = physics.addCollider(d);
            map(s);
            s.body = body;
            if (body) body->colliders.push_back(&s);
        } else {
            if (geometry && !(d.shape == s.applied.shape)) physics.setColliderShape(s.id, d.shape);
            if (geometry && !samePose(d.pose, s.applied.pose))
                physics.setColliderPose(s.id, d.pose);
            else
                d.pose = s.applied.pose;
            if (d.layer != s.applied.layer) physics.setColliderLayer(s.id, d.layer);
            if (d.friction != s.applied.friction || d.bounciness != s.applied.bounciness ||
                d.frictionCombine != s.applied.frictionCombine || d.bounceCombine != s.applied.bounceCombine)
                physics.setColliderMaterial(s.id, d.friction, d.bounciness, d.frictionCombine,
                                            d.bounceCombine);
        }
        s.shape = shape;
        s.applied = d;
        s.seenVersion = t.worldVersion();
    }

    void syncCharacter(ColliderSlot& s) {
        CharacterController& cc = *s.character;
        const Transform& t = cc.transform();
        const bool moved = t.worldVersion() != s.seenVersion;
        const Collider::Shape shape = cc.shape();
        if (s.id != kNoId && !moved && shape == s.shape && s.applied.layer == cc.gameObject().layer()) return;
        if (s.id == kNoId || moved) s.scale = absVec(t.lossyScale());
        const float radius = std::abs(shape.radius) * std::max(s.scale.x, s.scale.z);
        const float height = std::max(std::abs(shape.height) * s.scale.y, 2.0f * radius);
        const Vector3 centre = t.transformPoint(shape.center);
        s.centreOffset = centre - t.position();
        const int layer = cc.gameObject().layer();
        if (s.id == kNoId) {
            detail::CharacterDesc d;
            d.position = centre;
            d.radius = radius;
            d.height = height;
            d.layer = layer;
            s.id = physics.addCharacter(d);
            map(s);
        } else {
            physics.setCharacterShape(s.id, radius, height);
            if (!math::approx(physics.colliderWorldPose(s.id).position, centre, kPoseTolerance))
                physics.setCharacterPosition(s.id, centre);
            if (layer != s.applied.layer) physics.setColliderLayer(s.id, layer);
        }
        s.applied.layer = layer;
        s.shape = shape;
        s.seenVersion = t.worldVersion();
    }

    void sync() {
        for (auto& b : bodies)
            syncBody(*b);
        for (auto& c : colliders) {
            if (c->character)
                syncCharacter(*c);
            else
                syncCollider(*c);
        }
        attachmentsDirty = false;
    }

    void ensureBuilt(const RigidBody& rb) {
        if (rb.m_slot && rb.m_slot->id == kNoId) sync();
    }

    void writeBack() {
        for (PhysicsId id : physics.movedBodies()) {
            BodySlot* s = id < bodyById.size() ? bodyById[id] : nullptr;
            if (!s) continue;
            const detail::PhysicsPose pose = physics.bodyPose(id);
            Transform& t = s->body->transform();
            const Vector3 fromPosition = t.localPosition();
            const Quaternion fromRotation = t.localRotation();
            t.setWorldPose(pose.position, pose.rotation);
            if (s->body->interpolation != RigidbodyInterpolation::None)
                DrawnPose::recordStepMotion(t, fromPosition, fromRotation,
                                            s->body->interpolation == RigidbodyInterpolation::Extrapolate
                                                ? StepBlend::Extrapolate
                                                : StepBlend::Interpolate);
            s->seenVersion = t.worldVersion();
            s->applied.pose = pose;
            rememberLocalPose(*s, t);
            // The body's colliders moved with it; that is not a move by code.
            for (ColliderSlot* c : s->colliders)
                c->seenVersion = c->collider->transform().worldVersion();
        }
    }

    void deliverTriggers() {
        detail::ScratchPool<std::vector<detail::TriggerEvent>>::Lease events(triggerLists);
        *events = physics.triggerEvents();
        for (const detail::TriggerEvent& e : *events) {
            for (int side = 0; side < 2; ++side) {
                ColliderSlot* self = slotOf(side == 0 ? e.a : e.b);
                ColliderSlot* other = slotOf(side == 0 ? e.b : e.a);
                if (!self || !other) break;
                Handle<Collider> otherHandle(other->collider);
                detail::ScratchPool<std::vector<Handle<Component>>>::Lease hear(receiverLists);
                receivers(*self->collider, self->body, *hear);
                for (Handle<Component>& h : *hear) {
                    Component* c = h.get();
                    Collider* o = otherHandle.get();
                    if (!o) break;
                    if (!c || c->isDestroying()) continue;
                    switch (e.phase) {
                    case detail::TriggerPhase::Enter:
                        c->onTriggerEnter(*o);
                        break;
                    case detail::TriggerPhase::Stay:
                        c->onTriggerStay(*o);
                        break;
                    case detail::TriggerPhase::Exit:
                        c->onTriggerExit(*o);
                        break;
                    }
                }
            }
        }
    }

    Collision collisionFor(const ColliderSlot& self, const ColliderSlot& other, const detail::ContactEvent& e,
                           bool selfIsA) const {
        Collision col;
        col.collider = other.collider;
        col.rigidbody = other.body ? other.body->body : nullptr;
        col.gameObject = &other.collider->gameObject();
        col.transform = &other.collider->transform();
        col.relativeVelocity = selfIsA ? -e.relativeVelocity : e.relativeVelocity;
        for (const detail::ContactPointInfo& p : e.points) {
            const Vector3 n = selfIsA ? p.normal : -p.normal;
            col.contacts.push_back({p.point, n, p.separation, p.impulse, self.collider, other.collider});
            col.impulse += n * p.impulse;
        }
        return col;
    }

    void deliverContacts() {
        detail::ScratchPool<std::vector<detail::ContactEvent>>::Lease events(contactLists);
        *events = physics.contactEvents();
        for (const detail::ContactEvent& e : *events) {
            for (int side = 0; side < 2; ++side) {
                ColliderSlot* self = slotOf(side == 0 ? e.a : e.b);
                ColliderSlot* other = slotOf(side == 0 ? e.b : e.a);
                if (!self || !other) break;
                const Collision col = collisionFor(*self, *other, e, side == 0);
                detail::ScratchPool<std::vector<Handle<Component>>>::Lease hear(receiverLists);
                receivers(*self->collider, self->body, *hear);
                for (Handle<Component>& h : *hear)
                    if (Component* c = h.get(); c && !c->isDestroying()) c->onCollisionEnter(col);
            }
        }
    }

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

PhysicsWorld::PhysicsWorld(Scene& scene) : SceneSystem(scene), m_impl(std::make_unique<Impl>(scene)) {
    m_impl->physics.setGravity(Physics::gravity());
    m_impl->physics.setLayerMatrix(Physics::layerMatrix());
    detail::liveWorlds().push_back(this);
}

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

void PhysicsWorld::fixedStep() {
    Impl& s = *m_impl;
    s.sync();
    s.physics.step(Time::fixedDeltaTime());
    s.dropCarry();
    s.writeBack();
    s.deliverTriggers();
    s.deliverContacts();
}

void PhysicsWorld::add(Collider& collider) {
    if (collider.m_slot) return;
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &collider;
    slot->character = dynamic_cast<CharacterController*>(&collider);
    collider.m_world = this;
    collider.m_slot = slot.get();
    m_impl->colliders.push_back(std::move(slot));
}

void PhysicsWorld::remove(Collider& collider) {
    ColliderSlot* s = collider.m_slot;
    if (!s) return;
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
    m_impl->attachmentsDirty = true;
}

void PhysicsWorld::remove(RigidBody& body) {
    Impl& s = *m_impl;
    BodySlot* slot = body.m_slot;
    if (!slot) return;
    if (slot->id != kNoId) {
        // Its colliders are rebuilt, static or on another body, at the next sync.
        for (ColliderSlot* c : std::vector<ColliderSlot*>(slot->colliders))
            s.unbuild(*c);
        // Keep the velocity for a body that comes back.
        body.m_pendingVelocity = s.physics.velocity(slot->id);
        body.m_pendingAngularVelocity = s.physics.angularVelocity(slot->id);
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
    for (PhysicsId id : m_impl->physics.overlapSphere(centre, radius, Impl::filterFor(layerMask, triggers)))
        if (ColliderSlot* s = m_impl->slotOf(id)) out.push_back(s->collider);
    return out;
}

std::vector<Penetration> PhysicsWorld::penetrations(const Collider& collider, float minDepth) {
    m_impl->sync();
    std::vector<Penetration> out;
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
    for (const auto& p : m_impl->physics.boxPenetrations(
             centre, halfExtents, rotation, Impl::filterFor(layerMask, QueryTriggerInteraction::Ignore),
             minDepth))
        if (ColliderSlot* s = m_impl->slotOf(p.other)) out.push_back({s->collider, p.depth, p.normal});
    return out;
}

bool PhysicsWorld::bounds(const Collider& collider, Vector3& min, Vector3& max) {
    m_impl->sync();
    const ColliderSlot* self = collider.m_world == this ? collider.m_slot : nullptr;
    if (!self || self->id == kNoId) return false;
    m_impl->physics.colliderBounds(self->id, min, max);
    return true;
}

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
            const detail::ShapeDesc d = toShapeDesc(shape, scale);
            size = Vector3(2.0f * d.radius);
            size[d.axis] = std::max(d.height, 2.0f * d.radius);
            break;
        }
        case Collider::Shape::Kind::Mesh:
            if (shape.mesh) size = (shape.mesh->boundsMax() - shape.mesh->boundsMin()) * scale;
            break;
        }
        if (slot->character) {
            kind = "character";
            const float r = std::abs(shape.radius) * std::max(scale.x, scale.z);
            size = {2.0f * r, std::max(std::abs(shape.height) * scale.y, 2.0f * r), 2.0f * r};
        } else if (const BodySlot* b = slot->body ? slot->body : s.resolveBody(c)) {
            kind = b->body->isKinematic ? "kinematic" : "dynamic";
        }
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

void PhysicsWorld::addForce(RigidBody& rb, Vector3 force, ForceMode mode) {
    m_impl->ensureBuilt(rb);
    if (rb.m_slot) m_impl->physics.addForce(rb.m_slot->id, force, forceKind(mode));
}

void PhysicsWorld::addForceAtPosition(RigidBody& rb, Vector3 force, Vector3 position, ForceMode mode) {
    m_impl->ensureBuilt(rb);
    if (rb.m_slot) m_impl->physics.addForceAtPosition(rb.m_slot->id, force, position, forceKind(mode));
}

void PhysicsWorld::addTorque(RigidBody& rb, Vector3 torque, ForceMode mode) {
    m_impl->ensureBuilt(rb);
    if (rb.m_slot) m_impl->physics.addTorque(rb.m_slot->id, torque, forceKind(mode));
}

void PhysicsWorld::wakeUp(RigidBody& rb) {
    m_impl->ensureBuilt(rb);
    if (rb.m_slot) m_impl->physics.wakeUp(rb.m_slot->id);
}

void PhysicsWorld::sleep(RigidBody& rb) {
    m_impl->ensureBuilt(rb);
    if (rb.m_slot) m_impl->physics.sleep(rb.m_slot->id);
}

bool PhysicsWorld::isSleeping(const RigidBody& rb) const {
    return rb.m_slot && rb.m_slot->id != kNoId && m_impl->physics.isSleeping(rb.m_slot->id);
}

RigidBody* PhysicsWorld::attachedBody(const Collider& c) const {
    if (!c.m_slot || c.m_slot->character) return nullptr;
    const BodySlot* b = c.m_slot->id != kNoId ? c.m_slot->body : m_impl->resolveBody(c);
    return b ? b->body : nullptr;
}

CollisionFlags PhysicsWorld::move(CharacterController& cc, Vector3 motion) {
    Impl& s = *m_impl;
    ColliderSlot* slot = cc.m_slot;
    if (!slot) return CollisionFlags::None;
    s.sync();
    if (slot->id == kNoId) return CollisionFlags::None;
    Transform& t = cc.transform();
    const Vector3 before = t.position();
    detail::CharacterMoveParams params;
    params.skinWidth = std::max(cc.skinWidth, 0.0f);
    params.stepOffset = std::max(cc.stepOffset, 0.0f);
    params.slopeLimit = cc.slopeLimit;
    params.minMoveDistance = std::max(cc.minMoveDistance, 0.0f);
    params.wasGrounded = cc.m_grounded;
    detail::ScratchPool<detail::CharacterMoveResult>::Lease leased(s.moveResults);
    const detail::CharacterMoveResult& result = *leased;
    const Vector3 centreBefore = s.physics.colliderWorldPose(slot->id).position;
    const Vector3 localBefore = t.localPosition();
    s.physics.moveCharacter(slot->id, motion, params, *leased);
    // A move that went nowhere leaves the transform untouched, so the velocity reads exactly zero.
    if (result.position != centreBefore) {
        const Vector3 after = result.position - slot->centreOffset;
        if (after != before) t.setPosition(after);
    }
    // Moved in the step, the character is drawn between its step poses.
    if (Time::inFixedStep()) DrawnPose::recordStepMotion(t, localBefore, t.localRotation());
    slot->seenVersion = t.worldVersion();

    // Hits are delivered during the move: the controller's flags, ground state and velocity still read
    // as the previous move left them (a push uses the speed the character had coming in).
    if (!result.hits.empty()) {
        Handle<CharacterController> self(&cc);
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
        if (!self) return static_cast<CollisionFlags>(result.flags);
    }
    cc.m_flags = static_cast<CollisionFlags>(result.flags);
    cc.m_grounded = (result.flags & detail::kBelow) != 0;
    const float dt = Time::deltaTime();
    cc.m_velocity = dt > 0.0f ? (t.position() - before) / dt : Vector3(0.0f);
    return cc.m_flags;
}

} // namespace engine
