/*
 * Forwards a component's motion calls to the PhysicsWorld it is registered with, using m_world as
 * the switch: while it is null, velocities wait in the pending fields and forces, wake and sleep
 * calls do nothing. Enabling registers the body, and disabling or destroying it takes it out. Pose
 * calls bypass the world and use the object's transform, which the world syncs with at each fixed
 * step. Vectors and rotations passed in must be finite, or the call changes nothing.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Assert.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Finite.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(RigidBody)

void RigidBody::reflect(TypeBuilder<RigidBody>& b) {
    // Mass must be strictly positive because force and impulse are divided by it, while either
    // drag may be zero. The velocities are bound through their accessors, so a value set by
    // reflection gets the finite check and the choice between world and pending field.
    b.field("mass", &RigidBody::mass)
        .above(0)
        .field("drag", &RigidBody::drag)
        .atLeast(0)
        .field("angularDrag", &RigidBody::angularDrag)
        .atLeast(0)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("interpolation", &RigidBody::interpolation)
        .field("collisionDetectionMode", &RigidBody::collisionDetectionMode)
        .field("constraints", &RigidBody::constraints)
        .property("velocity", &RigidBody::velocity, &RigidBody::setVelocity)
        .property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity)
        .method("WakeUp", &RigidBody::wakeUp)
        .method("Sleep", &RigidBody::sleep);
}

RigidBody::~RigidBody() {
    // Covers a body destroyed while still registered, which would leave the world referring to a
    // dead object.
    if (m_world) m_world->remove(*this);
}

void RigidBody::onEnable() {
    // The scene's world need not exist yet: the first body or collider enabled creates it.
    gameObject().scene().system<PhysicsWorld>().add(*this);
}

void RigidBody::onDisable() {
    if (m_world) m_world->remove(*this);
}

Vector3 RigidBody::velocity() const {
    return m_world ? m_world->velocity(*this) : m_pendingVelocity;
}

void RigidBody::setVelocity(Vector3 v) {
    GW_ASSERT(detail::finite(v), "RigidBody::setVelocity(): the velocity is not finite");
    // Repeats the asserted condition so that a NaN or infinity stays out of the simulation even
    // where the assertion does not stop execution.
    if (!detail::finite(v)) return;
    if (m_world)
        m_world->setVelocity(*this, v);
    else
        m_pendingVelocity = v;
}

Vector3 RigidBody::angularVelocity() const {
    return m_world ? m_world->angularVelocity(*this) : m_pendingAngularVelocity;
}

void RigidBody::setAngularVelocity(Vector3 w) {
    GW_ASSERT(detail::finite(w), "RigidBody::setAngularVelocity(): the angular velocity is not finite");
    if (!detail::finite(w)) return;
    if (m_world)
        m_world->setAngularVelocity(*this, w);
    else
        m_pendingAngularVelocity = w;
}

// Forces on a body outside any world (disabled, or its scene not running) are dropped.
void RigidBody::addForce(Vector3 force, ForceMode mode) {
    GW_ASSERT(detail::finite(force), "RigidBody::addForce(): the force is not finite");
    if (!detail::finite(force)) return;
    if (m_world) m_world->addForce(*this, force, mode);
}

void RigidBody::addRelativeForce(Vector3 force, ForceMode mode) {
    GW_ASSERT(detail::finite(force), "RigidBody::addRelativeForce(): the force is not finite");
    if (!detail::finite(force)) return;
    // Turns the object's axes into world axes: with a 90 degree turn about +Y, a local (0, 0, 1)
    // is applied as (1, 0, 0).
    addForce(transform().rotation() * force, mode);
}

void RigidBody::addForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    GW_ASSERT(detail::finite(force) && detail::finite(position),
              "RigidBody::addForceAtPosition(): the force or the position is not finite");
    // One bad argument drops the whole call.
    if (!detail::finite(force) || !detail::finite(position)) return;
    if (m_world) m_world->addForceAtPosition(*this, force, position, mode);
}

void RigidBody::addTorque(Vector3 torque, ForceMode mode) {
    GW_ASSERT(detail::finite(torque), "RigidBody::addTorque(): the torque is not finite");
    if (!detail::finite(torque)) return;
    if (m_world) m_world->addTorque(*this, torque, mode);
}

void RigidBody::addRelativeTorque(Vector3 torque, ForceMode mode) {
    GW_ASSERT(detail::finite(torque), "RigidBody::addRelativeTorque(): the torque is not finite");
    if (!detail::finite(torque)) return;
    addTorque(transform().rotation() * torque, mode);
}

void RigidBody::wakeUp() {
    if (m_world) m_world->wakeUp(*this);
}

void RigidBody::sleep() {
    if (m_world) m_world->sleep(*this);
}

bool RigidBody::isSleeping() const {
    // Outside a world this is false, so false alone does not mean the body is being simulated.
    return m_world && m_world->isSleeping(*this);
}

Vector3 RigidBody::position() const {
    return transform().position();
}
Quaternion RigidBody::rotation() const {
    return transform().rotation();
}
void RigidBody::movePosition(Vector3 p) {
    GW_ASSERT(detail::finite(p), "RigidBody::movePosition(): the position is not finite");
    if (!detail::finite(p)) return;
    // Works without a world too; a registered body's simulated pose follows only at the next
    // transform sync.
    transform().setPosition(p);
}
void RigidBody::moveRotation(Quaternion r) {
    GW_ASSERT(detail::finite(r), "RigidBody::moveRotation(): the rotation is not finite");
    if (!detail::finite(r)) return;
    transform().setRotation(r);
}

} // namespace engine
