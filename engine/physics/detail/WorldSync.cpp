// The scene into the simulation: bodies, colliders and characters brought up to date before a step or a
// query, and moved bodies written back after a step.
#include "engine/core/Assert.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Finite.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::absVec;
using detail::BodySlot;
using detail::ColliderSlot;
using detail::kNoId;
using detail::kPoseTolerance;
using detail::PhysicsId;
using detail::toShapeDesc;

namespace detail {

// Makes each component non-negative, so a mirrored scale such as (-2, 1, 1) sizes a shape as (2,
// 1, 1) would.
Vector3 absVec(Vector3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}
float maxOf(Vector3 v) {
    return std::max({v.x, v.y, v.z});
}

// Scales a collider's own measures to world size. It takes the absolute value of the shape's
// fields but not of `scale`, so callers pass a scale that went through absVec(); a negative one
// would give negative extents.
detail::ShapeDesc toShapeDesc(const Collider::Shape& s, Vector3 scale) {
    detail::ShapeDesc d;
    switch (s.kind) {
    case Collider::Shape::Kind::Box:
        d.kind = detail::ShapeKind::Box;
        // A size of (2, 1, 1) under scale (3, 1, 1) gives half extents of (3, 0.5, 0.5).
        d.halfExtents = absVec(s.size) * 0.5f * scale;
        break;
    case Collider::Shape::Kind::Sphere:
        d.kind = detail::ShapeKind::Sphere;
        // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 under
        // (1, 2, 3) becomes 1.5.
        d.radius = std::abs(s.radius) * maxOf(scale);
        break;
    case Collider::Shape::Kind::Capsule: {
        d.kind = detail::ShapeKind::Capsule;
        d.axis = std::clamp(s.direction, 0, 2);
        // The length axis and the two across it, wrapping round: direction 1 gives a = 1, b = 2, c
        // = 0, so y scales the height and the larger of z and x the radius.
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

} // namespace detail

namespace {

// Equal within kPoseTolerance, so rounding in a recomputed pose does not count as a move.
bool samePose(const detail::PhysicsPose& a, const detail::PhysicsPose& b) {
    return math::approx(a.position, b.position, kPoseTolerance) &&
           math::approx(a.rotation, b.rotation, kPoseTolerance);
}

// The pose is left out on purpose: syncBody() hands it over separately, by transform version.
// Numbers are compared exactly, so the smallest change to a field is passed on. A setting added to
// describe() has to be added here too, or later edits to it go unnoticed.
bool sameSettings(const detail::BodyDesc& a, const detail::BodyDesc& b) {
    return a.motion == b.motion && a.mass == b.mass && a.drag == b.drag && a.angularDrag == b.angularDrag &&
           a.useGravity == b.useGravity && a.continuous == b.continuous &&
           a.freezePosition == b.freezePosition && a.freezeRotation == b.freezeRotation && a.layer == b.layer;
}

// Reads the component's settings only; the pose keeps its default and the caller fills it in.
detail::BodyDesc describe(const RigidBody& rb) {
    detail::BodyDesc d;
    d.motion = rb.isKinematic ? detail::BodyMotion::Kinematic : detail::BodyMotion::Dynamic;
    d.mass = rb.mass;
    d.drag = rb.drag;
    d.angularDrag = rb.angularDrag;
    d.useGravity = rb.useGravity;
    d.continuous = rb.collisionDetectionMode != CollisionDetectionMode::Discrete;
    // Bits 2, 4 and 8 freeze movement along x, y and z; 16, 32 and 64 freeze turning about them. A
    // value of 80 (16 + 64) thus blocks turning about x and z and leaves the rest free.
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

/// Pose of `world` in the frame of `frame`.
detail::PhysicsPose relative(const detail::PhysicsPose& frame, const detail::PhysicsPose& world) {
    // Undoes the frame's translation, then its rotation. With an unturned frame at (10, 0, 0), a
    // world position of (12, 0, 0) becomes (2, 0, 0). Scale plays no part, since a pose has none.
    const Quaternion inv = glm::inverse(frame.rotation);
    return {inv * (world.position - frame.position), math::normalize(inv * world.rotation)};
}

// A NaN or an infinity in a field or a transform would spread through every body it touches: refused where
// it enters the simulation, which keeps what it had. Checked only where a value is handed over.
bool finiteSettings(const detail::BodyDesc& d) {
    return detail::finite(d.mass) && detail::finite(d.drag) && detail::finite(d.angularDrag);
}
bool finitePose(const detail::PhysicsPose& p) {
    return detail::finite(p.position) && detail::finite(p.rotation);
}
// Checks every measure whatever the kind, so a sphere with a NaN in its unused size is refused as
// well.
bool finiteShape(const Collider::Shape& s) {
    return detail::finite(s.center) && detail::finite(s.size) && detail::finite(s.radius) &&
           detail::finite(s.height);
}

} // namespace

// Finds the nearest body at or above the collider's object. A RigidBody without a slot, or one
// being destroyed, is passed over and the walk goes on to the parents. Null means the collider
// stands in the world by itself.
BodySlot* PhysicsWorld::Impl::resolveBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->m_slot && !rb->isDestroying())
                return rb->m_slot;
    return nullptr;
}

// Takes the collider out of the simulation but keeps its slot, so syncCollider() can add it again
// in the same pass. The id and the body are cleared last because the steps before need them. Does
// nothing for a slot that is not built.
void PhysicsWorld::Impl::unbuild(ColliderSlot& s) {
    if (s.id == kNoId) return;
    physics.removeCollider(s.id);
    colliderById[s.id] = nullptr;
    if (s.body) std::erase(s.body->colliders, &s);
    s.id = kNoId;
    s.body = nullptr;
}

// Builds the body on first sight; afterwards it passes on only what changed since `applied` and
// `seenVersion`. Values that are not finite are replaced by the last applied ones or hold the
// update back.
void PhysicsWorld::Impl::syncBody(BodySlot& s) {
    RigidBody& rb = *s.body;
    const Transform& t = rb.transform();
    detail::BodyDesc d = describe(rb);
    const bool settingsFinite = finiteSettings(d);
    GW_ASSERT(settingsFinite, "RigidBody: the mass or a drag of '" + Scene::pathOf(rb.gameObject()) +
                                  "' is not finite; the body keeps its last");
    if (!settingsFinite) {
        d.mass = s.applied.mass;
        d.drag = s.applied.drag;
        d.angularDrag = s.applied.angularDrag;
    }
    if (s.id == kNoId) {
        d.pose = poseOf(t);
        const bool poseFinite = finitePose(d.pose);
        GW_ASSERT(poseFinite, "RigidBody: the pose of '" + Scene::pathOf(rb.gameObject()) +
                                  "' is not finite; not built yet");
        if (!poseFinite) return;
        s.id = physics.addBody(d);
        // Ids index this table directly: id 5 in a table of 3 grows it to 6, with null in the
        // gaps.
        if (bodyById.size() <= s.id) bodyById.resize(s.id + 1, nullptr);
        bodyById[s.id] = &s;
        // A velocity set before the body existed waits in the component; it is handed over once
        // and then cleared.
        if (rb.m_pendingVelocity != Vector3(0.0f)) physics.setVelocity(s.id, rb.m_pendingVelocity);
        if (rb.m_pendingAngularVelocity != Vector3(0.0f))
            physics.setAngularVelocity(s.id, rb.m_pendingAngularVelocity);
        rb.m_pendingVelocity = rb.m_pendingAngularVelocity = Vector3(0.0f);
        s.applied = d;
        s.seenVersion = t.worldVersion();
        rememberLocalPose(s, t);
        // Colliders that were waiting for this body, or hang on another one, look up their body
        // again later in the same sync().
        attachmentsDirty = true;
        return;
    }
    // The descriptor carries the pose already applied, so storing it below does not lose the
    // reference that the move check and the carry are measured from.
    d.pose = s.applied.pose;
    if (!sameSettings(d, s.applied)) {
        physics.setBodyDesc(s.id, d);
        s.applied = d;
    }
    if (t.worldVersion() != s.seenVersion) {
        const detail::PhysicsPose target = poseOf(t);
        const bool poseFinite = finitePose(target);
        GW_ASSERT(poseFinite, "RigidBody: the pose of '" + Scene::pathOf(rb.gameObject()) +
                                  "' is not finite; the body stays where it was");
        if (!poseFinite) {
            // Marks the bad pose as seen, so it is reported once and not again until the transform
            // changes.
            s.seenVersion = t.worldVersion();
            return;
        }
        // Has to come before `applied.pose` and the remembered local pose are updated, as both are
        // compared with their old values here.
        if (carriedByKinematicParent(s, target)) {
            // The parent's own velocity would push a body that its motion already carries: for the
            // step the body moves at the parent's speed too, and that share is taken back afterwards.
            const Vector3 own = physics.velocity(s.id) - s.carry;
            // A parent that moved 0.1 during a fixed step of 0.02 gives a carry of 5 units per
            // second.
            s.carry = (target.position - s.applied.pose.position) / Time::fixedDeltaTime();
            physics.setVelocity(s.id, own + s.carry);
        }
        s.applied.pose = target;
        physics.setBodyPose(s.id, s.applied.pose);
        s.seenVersion = t.worldVersion();
    }
    rememberLocalPose(s, t);
}

// Records what carriedByKinematicParent() compares against. It has to follow each accepted pose,
// from code or from a step, or the next parent motion would look like a move of the child itself.
void PhysicsWorld::Impl::rememberLocalPose(BodySlot& s, const Transform& t) {
    s.seenParent = t.parent();
    s.seenLocalPosition = t.localPosition();
    s.seenLocalRotation = t.localRotation();
}

/// A dynamic body whose own local pose is unchanged under the same parent, moved without turning,
/// below a kinematic body: the parent's motion carries it.
bool PhysicsWorld::Impl::carriedByKinematicParent(const BodySlot& s,
                                                  const detail::PhysicsPose& target) const {
    const Transform& t = s.body->transform();
    if (s.applied.motion != detail::BodyMotion::Dynamic || !t.parent() || t.parent() != s.seenParent)
        return false;
    // Compared exactly: any change to the child's own local pose counts as a placement by code,
    // which gets no carry.
    if (t.localPosition() != s.seenLocalPosition || t.localRotation() != s.seenLocalRotation) return false;
    if (!math::approx(target.rotation, s.applied.pose.rotation, kPoseTolerance)) return false;
    // The nearest ancestor with a registered body decides. If that one is dynamic the answer is
    // false, even with a kinematic body further up.
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (const RigidBody* rb = p->gameObject().getComponent<RigidBody>(); rb && rb->m_slot)
            return rb->isKinematic;
    return false;
}

/// After a step: a carried body keeps only its own motion.
void PhysicsWorld::Impl::dropCarry() {
    for (auto& b : bodies) {
        if (b->carry == Vector3(0.0f) || b->id == kNoId) continue;
        detail::PhysicsPose pose = physics.bodyPose(b->id);
        // syncBody() already placed the body at its carried position, and the step then moved it
        // on by carry times the step. With a carry of 5 and a step of 0.02 that is 0.1 too far,
        // taken back here. This has to happen before writeBack() reads the pose.
        pose.position -= b->carry * Time::fixedDeltaTime();
        physics.setBodyPose(b->id, pose);
        physics.setVelocity(b->id, physics.velocity(b->id) - b->carry);
        b->carry = Vector3(0.0f);
    }
}

// Works out the wanted descriptor from the last applied one, then either adds the collider or
// sends just the parts that differ.
void PhysicsWorld::Impl::syncCollider(ColliderSlot& s) {
    Collider& c = *s.collider;
    const Transform& t = c.transform();
    const bool moved = t.worldVersion() != s.seenVersion;
    BodySlot* body = (attachmentsDirty || moved || s.id == kNoId) ? resolveBody(c) : s.body;
    // A new owner means a new frame for the pose. Clearing the id also makes `geometry` true
    // below, so the pose is computed afresh against the new body.
    if (s.id != kNoId && body != s.body) unbuild(s);
    // A body not built yet (its pose refused) takes its colliders once it is.
    if (body && body->id == kNoId) return;
    const Collider::Shape shape = c.shape();
    detail::ColliderDesc d = s.applied;
    // Shape and pose are recomputed only when something could have changed them; layer, trigger
    // and material are compared on each sync, as no version tracks them here.
    const bool geometry = s.id == kNoId || moved || !(shape == s.shape);
    if (geometry) {
        const Vector3 scale = s.id == kNoId || moved ? absVec(t.lossyScale()) : s.scale;
        d.shape = toShapeDesc(shape, scale);
        // A mesh collider ignores the centre field; its vertices are placed by the transform
        // alone.
        const Vector3 centre = shape.kind == Collider::Shape::Kind::Mesh ? Vector3(0.0f) : shape.center;
        // The signed scale is used for the centre, so a mirrored object mirrors the offset: centre
        // (1, 0, 0) under scale (-2, 1, 1) lands at (-2, 0, 0), while the shape's size uses
        // absolute scale.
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
        const bool finite = finiteShape(shape) && detail::finite(scale) && finitePose(d.pose);
        GW_ASSERT(finite, "Collider: the shape or pose of '" + Scene::pathOf(c.gameObject()) +
                              "' is not finite; the collider keeps its last");
        // Recording the shape and version keeps a built collider from repeating this until it
        // changes. One not built yet has no id, so it is tried again on each sync.
        if (!finite) {
            s.shape = shape;
            s.seenVersion = t.worldVersion();
            return;
        }
        s.scale = scale;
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
        // The values of a collider without a material; they also replace the old ones when a
        // material is taken away.
        d.friction = 0.6f;
        d.bounciness = 0.0f;
        d.frictionCombine = d.bounceCombine = 0;
    }
    // A change of trigger state is made by removing and adding the collider. The local `body`
    // still holds the owner after unbuild() has cleared the slot's.
    if (s.id != kNoId && d.isTrigger != s.applied.isTrigger) unbuild(s);
    if (s.id == kNoId) {
        s.id = physics.addCollider(d);
        map(s);
        s.body = body;
        // writeBack() walks this list to mark the colliders as seen after a step, and unbuild()
        // takes the entry out again.
        if (body) body->colliders.push_back(&s);
    } else {
        if (geometry && !(d.shape == s.applied.shape)) physics.setColliderShape(s.id, d.shape);
        // A difference within tolerance keeps the old applied pose, so slow drift is measured from
        // what the simulation holds and is sent once it adds up.
        if (geometry && !samePose(d.pose, s.applied.pose))
            physics.setColliderPose(s.id, d.pose);
        else
            d.pose = s.applied.pose;
        if (d.layer != s.applied.layer) physics.setColliderLayer(s.id, d.layer);
        if (d.friction != s.applied.friction || d.bounciness != s.applied.bounciness ||
            d.frictionCombine != s.applied.frictionCombine || d.bounceCombine != s.applied.bounceCombine)
            physics.setColliderMaterial(s.id, d.friction, d.bounciness, d.frictionCombine, d.bounceCombine);
    }
    s.shape = shape;
    s.applied = d;
    s.seenVersion = t.worldVersion();
}

// Characters have no body: the capsule is placed by its world centre, and of the settings only the
// layer is tracked in `applied`.
void PhysicsWorld::Impl::syncCharacter(ColliderSlot& s) {
    CharacterController& cc = *s.character;
    const Transform& t = cc.transform();
    const bool moved = t.worldVersion() != s.seenVersion;
    const Collider::Shape shape = cc.shape();
    if (s.id != kNoId && !moved && shape == s.shape && s.applied.layer == cc.gameObject().layer()) return;
    const Vector3 scale = s.id == kNoId || moved ? absVec(t.lossyScale()) : s.scale;
    const float radius = std::abs(shape.radius) * std::max(scale.x, scale.z);
    // A capsule cannot be shorter than its two end caps: height 1 with radius 0.6 is raised to
    // 1.2.
    const float height = std::max(std::abs(shape.height) * scale.y, 2.0f * radius);
    const Vector3 centre = t.transformPoint(shape.center);
    const bool finite = detail::finite(radius) && detail::finite(height) && detail::finite(centre) &&
                        detail::finite(t.position());
    GW_ASSERT(finite, "CharacterController: the shape or pose of '" + Scene::pathOf(cc.gameObject()) +
                          "' is not finite; the controller keeps its last");
    // Nothing is recorded, so the same values are checked again on the next sync until they become
    // finite.
    if (!finite) return;
    s.scale = scale;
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
        // The position is set only when it really differs; a character already in place is not
        // placed again for a change of shape or layer.
        if (!math::approx(physics.colliderWorldPose(s.id).position, centre, kPoseTolerance))
            physics.setCharacterPosition(s.id, centre);
        if (layer != s.applied.layer) physics.setColliderLayer(s.id, layer);
    }
    s.applied.layer = layer;
    s.shape = shape;
    s.seenVersion = t.worldVersion();
}

// Bodies go first: colliders need their ids, and a newly built body raises `attachmentsDirty`,
// which is cleared only after the whole collider list has seen it.
void PhysicsWorld::Impl::sync() {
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

// Syncs the whole scene, not this body alone, when the body is not built. Still false afterwards
// if its pose was refused, or if it has no slot.
bool PhysicsWorld::Impl::ensureBuilt(const RigidBody& rb) {
    if (rb.m_slot && rb.m_slot->id == kNoId) sync();
    return rb.m_slot && rb.m_slot->id != kNoId;
}

// Copies simulated poses into the transforms and marks them as seen, so the next sync() does not
// take them for moves by code.
void PhysicsWorld::Impl::writeBack() {
    for (PhysicsId id : physics.movedBodies()) {
        BodySlot* s = id < bodyById.size() ? bodyById[id] : nullptr;
        if (!s) continue;
        const detail::PhysicsPose pose = physics.bodyPose(id);
        Transform& t = s->body->transform();
        // Read before setWorldPose() overwrites them: they are the start of the motion recorded
        // for drawing.
        const Vector3 fromPosition = t.localPosition();
        const Quaternion fromRotation = t.localRotation();
        t.setWorldPose(pose.position, pose.rotation);
        if (s->body->interpolation != RigidbodyInterpolation::None)
            DrawnPose::recordStepMotion(t, fromPosition, fromRotation,
                                        s->body->interpolation == RigidbodyInterpolation::Extrapolate
                                            ? StepBlend::Extrapolate
                                            : StepBlend::Interpolate);
        // Taken after the write, which changes the version. An older value would make syncBody()
        // push the same pose back.
        s->seenVersion = t.worldVersion();
        s->applied.pose = pose;
        rememberLocalPose(*s, t);
        // The body's colliders moved with it; that is not a move by code.
        for (ColliderSlot* c : s->colliders)
            c->seenVersion = c->collider->transform().worldVersion();
    }
}

} // namespace engine
