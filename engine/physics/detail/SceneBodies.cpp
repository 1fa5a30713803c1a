// Bodies of a PhysicsScene: made, changed, moved and pushed by id.
#include "engine/core/Assert.h"
#include "engine/physics/detail/BulletScene.h"

namespace engine::detail {

// Ids are the table position plus one: the first body gets 1 and sits in slot 0, which leaves 0
// free for kNoId.
PhysicsId PhysicsScene::addBody(const BodyDesc& desc) {
    Impl& s = *m_impl;
    auto e = std::make_unique<BodyEntry>();
    e->id = static_cast<PhysicsId>(s.bodies.size() + 1);
    e->desc = desc;
    // Bullet treats a mass of 0 as immovable, so the mass is kept just above it. The body starts
    // on a placeholder shape, as it has no colliders yet.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, &e->empty);
    info.m_startWorldTransform = toBt(desc.pose);
    e->rigid = std::make_unique<btRigidBody>(info);
    e->rigid->setUserIndex(static_cast<int>(EntryKind::Body));
    e->rigid->setUserIndex2(static_cast<int>(e->id));
    s.configureBody(*e);
    // Both are read before the entry is moved into the table, since `e` is null afterwards.
    const PhysicsId id = e->id;
    btRigidBody* rigid = e->rigid.get();
    // In the table first: adding to the world runs the pair filter, which looks the body up.
    s.bodies.push_back(std::move(e));
    ++s.liveBodies;
    // All group and mask bits are set, so Bullet's own masks reject nothing and the scene's pair
    // filter decides.
    s.world.addRigidBody(rigid, -1, -1);
    rigid->forceActivationState(ACTIVE_TAG);
    return id;
}

void PhysicsScene::removeBody(PhysicsId id) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    GW_ASSERT(b.solids.empty() && b.triggers.empty(),
              "PhysicsScene::removeBody(): the body still has colliders");
    // The world holds a raw pointer to the rigid body, so it must let go before the entry is
    // destroyed.
    s.world.removeRigidBody(b.rigid.get());
    eraseValue(s.movedBodies, id);
    // The slot is emptied, not erased. Erasing would shift later bodies away from their ids and
    // let addBody hand out an id twice.
    s.bodies[id - 1].reset();
    --s.liveBodies;
}

void PhysicsScene::setBodyDesc(PhysicsId id, const BodyDesc& desc) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    // Both comparisons need the old description, so they come before it is overwritten.
    const bool motionChanged = b.desc.motion != desc.motion;
    const bool layerChanged = b.desc.layer != desc.layer;
    const PhysicsPose pose = b.desc.pose;
    b.desc = desc;
    b.desc.pose = pose;
    if (motionChanged) {
        // Taking the body out and adding it again rebuilds its broadphase proxy and pairs under
        // the new motion type. That also covers a changed layer.
        s.world.removeRigidBody(b.rigid.get());
        if (desc.motion == BodyMotion::Kinematic) {
            b.rigid->setLinearVelocity(btVector3(0, 0, 0));
            b.rigid->setAngularVelocity(btVector3(0, 0, 0));
        }
        s.configureBody(b);
        s.world.addRigidBody(b.rigid.get(), -1, -1);
    } else {
        s.configureBody(b);
        // Pairs already found were filtered by the old layer; a fresh proxy makes the filter judge
        // them again.
        if (layerChanged) s.world.refreshBroadphaseProxy(b.rigid.get());
    }
    // `true` forces activation for kinematic bodies as well, which Bullet would otherwise skip.
    b.rigid->activate(true);
}

const BodyDesc& PhysicsScene::bodyDesc(PhysicsId id) const {
    return m_impl->body(id).desc;
}

// Reads the live transform from Bullet; desc.pose only records a pose that was set.
PhysicsPose PhysicsScene::bodyPose(PhysicsId id) const {
    return fromBt(m_impl->body(id).rigid->getWorldTransform());
}

void PhysicsScene::setBodyPose(PhysicsId id, const PhysicsPose& pose) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    const btTransform t = toBt(pose);
    if (b.desc.motion == BodyMotion::Dynamic) {
        // This also moves the interpolation pose, so the jump isn't mistaken for motion.
        b.rigid->setCenterOfMassTransform(t);
    } else {
        // The interpolation pose is left behind so the next step sees the move as velocity.
        b.rigid->setWorldTransform(t);
    }
    b.desc.pose = pose;
    b.rigid->activate(true);
    // Refreshes the bounding box and the attached triggers now, so queries made before the next
    // step find the body in its new place.
    s.world.updateSingleAabb(b.rigid.get());
    s.placeTriggers(b);
}

Vector3 PhysicsScene::velocity(PhysicsId id) const {
    return fromBt(m_impl->body(id).rigid->getLinearVelocity());
}

void PhysicsScene::setVelocity(PhysicsId id, Vector3 v) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    // The factor removes frozen axes: with (1, 0, 1), a velocity of (2, 3, 4) becomes (2, 0, 4).
    b.rigid->setLinearVelocity(toBt(v) * b.rigid->getLinearFactor());
    b.rigid->activate(true);
}

Vector3 PhysicsScene::angularVelocity(PhysicsId id) const {
    return fromBt(m_impl->body(id).rigid->getAngularVelocity());
}

void PhysicsScene::setAngularVelocity(PhysicsId id, Vector3 w) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    b.rigid->setAngularVelocity(toBt(w) * b.rigid->getAngularFactor());
    b.rigid->activate(true);
}

void PhysicsScene::addForce(PhysicsId id, Vector3 force, ForceKind kind) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    btRigidBody& r = *b.rigid;
    const btVector3 f = toBt(force);
    // Bullet's calls divide by mass, so the kinds that ignore mass are multiplied by it first. For
    // 2 kg, a VelocityChange of 3 m/s becomes an impulse of 6 N*s, which gives back 3 m/s. An
    // inverse mass of 0 yields no push.
    const btScalar mass = r.getInvMass() > 0 ? 1.0f / r.getInvMass() : 0.0f;
    switch (kind) {
    case ForceKind::Force:
        r.applyCentralForce(f);
        break;
    case ForceKind::Acceleration:
        r.applyCentralForce(f * mass);
        break;
    case ForceKind::Impulse:
        r.applyCentralImpulse(f);
        break;
    case ForceKind::VelocityChange:
        r.applyCentralImpulse(f * mass);
        break;
    }
    // A sleeping body isn't integrated, so it has to be woken for the push to show.
    r.activate(true);
}

void PhysicsScene::addForceAtPosition(PhysicsId id, Vector3 force, Vector3 worldPoint, ForceKind kind) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    btRigidBody& r = *b.rigid;
    const btVector3 f = toBt(force);
    // Bullet wants the offset from the centre of mass in world axes. A force (0, 0, 10) at offset
    // (1, 0, 0) adds a torque of (0, -10, 0).
    const btVector3 rel = toBt(worldPoint) - r.getCenterOfMassPosition();
    const btScalar mass = r.getInvMass() > 0 ? 1.0f / r.getInvMass() : 0.0f;
    switch (kind) {
    case ForceKind::Force:
        r.applyForce(f, rel);
        break;
    case ForceKind::Acceleration:
        r.applyForce(f * mass, rel);
        break;
    case ForceKind::Impulse:
        r.applyImpulse(f, rel);
        break;
    // Scaling by mass cancels it for the linear part only; the spin gained still depends on the
    // body's inertia.
    case ForceKind::VelocityChange:
        r.applyImpulse(f * mass, rel);
        break;
    }
    r.activate(true);
}

void PhysicsScene::addTorque(PhysicsId id, Vector3 torque, ForceKind kind) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    btRigidBody& r = *b.rigid;
    const btVector3 t = toBt(torque);
    switch (kind) {
    case ForceKind::Force:
        r.applyTorque(t);
        break;
    case ForceKind::Impulse:
        r.applyTorqueImpulse(t);
        break;
    // Inertia-free kinds change the spin directly; over a step for acceleration.
    case ForceKind::Acceleration:
        // Takes effect at once, using the scene's stored lastDt: 6 rad/s^2 with 0.02 s adds 0.12
        // rad/s. ForceKind::Force, by contrast, accumulates until the next step.
        r.setAngularVelocity(r.getAngularVelocity() + t * r.getAngularFactor() * m_impl->lastDt);
        break;
    case ForceKind::VelocityChange:
        r.setAngularVelocity(r.getAngularVelocity() + t * r.getAngularFactor());
        break;
    }
    r.activate(true);
}

void PhysicsScene::wakeUp(PhysicsId id) {
    m_impl->body(id).rigid->activate(true);
}

// Velocities are cleared first so the body doesn't resume its old motion when something wakes it.
// Kinematic bodies are left alone.
void PhysicsScene::sleep(PhysicsId id) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    b.rigid->setLinearVelocity(btVector3(0, 0, 0));
    b.rigid->setAngularVelocity(btVector3(0, 0, 0));
    b.rigid->forceActivationState(ISLAND_SLEEPING);
}

bool PhysicsScene::isSleeping(PhysicsId id) const {
    // A body that Bullet has merely marked as ready to sleep still counts as awake.
    return m_impl->body(id).rigid->getActivationState() == ISLAND_SLEEPING;
}

// Refers to the scene's own list, which removeBody edits; copy it before removing bodies in a loop
// over it.
const std::vector<PhysicsId>& PhysicsScene::movedBodies() const {
    return m_impl->movedBodies;
}

} // namespace engine::detail
