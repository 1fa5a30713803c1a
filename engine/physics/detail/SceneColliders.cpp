// Colliders and characters of a PhysicsScene: shapes, poses, layers and materials by id.
#include "engine/physics/detail/BulletScene.h"

namespace engine::detail {

// Stores colliders and characters in one list and keeps the Bullet world in step with each edit. A
// solid collider on a body has no collision object of its own: it is part of the body's shape, so
// edits go through the body. Triggers, and solids without a body, have their own object and are
// edited there, which is why most methods branch on these cases. Bullet leaves sleeping bodies
// alone, so changes to bodiless solids wake the bodies within the affected bounds.
PhysicsId PhysicsScene::addCollider(const ColliderDesc& desc) {
    Impl& s = *m_impl;
    auto e = std::make_unique<ColliderEntry>();
    // The id is the slot index plus one, so the first collider gets id 1 at index 0. Removal
    // empties a slot without shrinking the list, so an id is not handed out again.
    e->id = static_cast<PhysicsId>(s.colliders.size() + 1);
    e->desc = desc;
    BodyEntry* b = desc.body != kNoId ? &s.body(desc.body) : nullptr;
    const bool onDynamic = b && b->desc.motion == BodyMotion::Dynamic;
    e->shape = buildShape(effectiveShape(desc.shape, desc.isTrigger, onDynamic));
    const PhysicsId id = e->id;
    // The entry lives on the heap, so this reference stays good after the pointer moves into the
    // list.
    ColliderEntry& c = *e;
    s.colliders.push_back(std::move(e));
    ++s.liveColliders;
    if (b && !desc.isTrigger) {
        // The id has to be in the list before the rebuild, or the new body shape would leave it
        // out.
        b->solids.push_back(id);
        s.rebuildBodyShape(*b);
    } else {
        if (b) b->triggers.push_back(id);
        s.addObjectToWorld(c);
        if (!b && !desc.isTrigger) {
            // The proxy with its bounds exists only once the object is in the world. A trigger
            // pushes nothing, so it wakes nobody.
            const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
            s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
        }
    }
    return id;
}

void PhysicsScene::removeCollider(PhysicsId id) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    // Pairs and waiting events that name this id go first, as they would otherwise lead to an
    // empty slot.
    s.triggerPairs.forget(id);
    s.contactPairs.forget(id);
    std::erase_if(s.triggerEvents, [id](const TriggerEvent& e) { return e.a == id || e.b == id; });
    std::erase_if(s.contactEvents, [id](const ContactEvent& e) { return e.a == id || e.b == id; });
    if (c.object) {
        // Removing the object destroys its proxy, so the bounds are used before that. Bodies
        // resting on this collider must wake to fall.
        const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
        if (!c.desc.isTrigger) s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
        s.world.removeCollisionObject(c.object.get());
    }
    if (c.desc.body != kNoId) {
        BodyEntry& b = s.body(c.desc.body);
        if (c.desc.isTrigger) {
            eraseValue(b.triggers, id);
        } else {
            eraseValue(b.solids, id);
            s.rebuildBodyShape(b);
        }
    }
    // The slot is emptied, not erased, so other ids keep their index: with id 1 gone, id 3 is
    // still at index 2.
    s.colliders[id - 1].reset();
    --s.liveColliders;
}

const ColliderDesc& PhysicsScene::colliderDesc(PhysicsId id) const {
    return m_impl->collider(id).desc;
}

void PhysicsScene::setColliderPose(PhysicsId id, const PhysicsPose& pose) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    c.desc.pose = pose;
    if (c.desc.body != kNoId && !c.desc.isTrigger) {
        BodyEntry& b = s.body(c.desc.body);
        if (b.compound) {
            // A collider's place in solids is also its child index in the compound, so both must
            // keep the same order. With solids {4, 7, 9}, a new pose for 7 goes to child 1.
            const auto index = std::find(b.solids.begin(), b.solids.end(), id) - b.solids.begin();
            b.compound->updateChildTransform(static_cast<int>(index), toBt(pose), true);
            s.world.updateSingleAabb(b.rigid.get());
            b.rigid->activate(true);
        } else {
            // Without a compound there is no child transform to change, so the whole shape is
            // rebuilt.
            s.rebuildBodyShape(b);
        }
        return;
    }
    if (c.desc.body != kNoId) {
        // The pose of a collider on a body is relative to that body. With an unturned body at x =
        // 10 and a pose at x = 2, the trigger stands at x = 12.
        c.object->setWorldTransform(s.body(c.desc.body).rigid->getWorldTransform() * toBt(pose));
        s.world.updateSingleAabb(c.object.get());
        return;
    }
    const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
    // Copied by value, since the update below overwrites the proxy's bounds. Bodies at the old
    // place may lose their support and those at the new one may be hit, so both regions are woken.
    const btVector3 oldMin = p->m_aabbMin, oldMax = p->m_aabbMax;
    c.object->setWorldTransform(toBt(pose));
    s.world.updateSingleAabb(c.object.get());
    if (!c.desc.isTrigger) {
        s.wakeBodiesIn(oldMin, oldMax);
        s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
    }
}

void PhysicsScene::setColliderShape(PhysicsId id, const ShapeDesc& shape) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    c.desc.shape = shape;
    BodyEntry* b = c.desc.body != kNoId ? &s.body(c.desc.body) : nullptr;
    const bool onDynamic = b && b->desc.motion == BodyMotion::Dynamic;
    // Bullet keeps plain pointers to shapes, so the old one must outlive the switch to the new one
    // below.
    BuiltShape old = std::move(c.shape);
    c.shape = buildShape(effectiveShape(shape, c.desc.isTrigger, onDynamic));
    if (b && !c.desc.isTrigger) {
        s.rebuildBodyShape(*b);
        return;
    }
    // Taking the object out and adding it again discards its cached pairs and gives it bounds that
    // fit the new shape.
    s.world.removeCollisionObject(c.object.get());
    c.object->setCollisionShape(c.shape.shape.get());
    s.world.addCollisionObject(c.object.get(), -1, -1);
    // Marked asleep so that a pair with a sleeping body has no active side, and Bullet can skip
    // it.
    c.object->forceActivationState(ISLAND_SLEEPING);
    if (!c.desc.isTrigger) {
        const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
        s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
    }
}

void PhysicsScene::setColliderLayer(PhysicsId id, int layer) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    if (c.desc.layer == layer) return;
    c.desc.layer = layer;
    // Trigger pairs are filtered every step; solid pairs are filtered when Bullet makes them.
    if (c.object && !c.desc.isTrigger) {
        s.world.refreshBroadphaseProxy(c.object.get());
        // Fetched after the refresh, which replaces the proxy; an earlier pointer would dangle.
        const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
        s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
    }
}

void PhysicsScene::setColliderMaterial(PhysicsId id, float friction, float bounciness,
                                       std::uint8_t frictionCombine, std::uint8_t bounceCombine) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    c.desc.friction = friction;
    c.desc.bounciness = bounciness;
    c.desc.frictionCombine = frictionCombine;
    c.desc.bounceCombine = bounceCombine;
    if (c.object) {
        c.object->setFriction(friction);
        c.object->setRestitution(bounciness);
        c.object->setUserIndex3(combineBits(frictionCombine, bounceCombine));
    } else if (c.desc.body != kNoId) {
        s.applyMaterial(s.body(c.desc.body));
    }
}

PhysicsPose PhysicsScene::colliderWorldPose(PhysicsId id) const {
    const Impl& s = *m_impl;
    const ColliderEntry& c = s.collider(id);
    // An own object already stands in world space; otherwise the stored local pose is combined
    // with the body's transform.
    if (c.object) return fromBt(c.object->getWorldTransform());
    return fromBt(s.body(c.desc.body).rigid->getWorldTransform() * toBt(c.desc.pose));
}

PhysicsId PhysicsScene::colliderBody(PhysicsId id) const {
    return m_impl->collider(id).desc.body;
}
bool PhysicsScene::isCharacter(PhysicsId id) const {
    return m_impl->collider(id).character;
}

PhysicsId PhysicsScene::addCharacter(const CharacterDesc& desc) {
    Impl& s = *m_impl;
    auto e = std::make_unique<ColliderEntry>();
    e->id = static_cast<PhysicsId>(s.colliders.size() + 1);
    e->character = true;
    e->desc.shape.kind = ShapeKind::Capsule;
    e->desc.shape.radius = desc.radius;
    e->desc.shape.height = desc.height;
    e->desc.pose.position = desc.position;
    e->desc.layer = desc.layer;
    e->shape = buildShape(e->desc.shape);
    const PhysicsId id = e->id;
    ColliderEntry& c = *e;
    s.colliders.push_back(std::move(e));
    ++s.liveColliders;
    s.addObjectToWorld(c);
    return id;
}

void PhysicsScene::setCharacterPosition(PhysicsId id, Vector3 centre) {
    PhysicsPose pose;
    pose.position = centre;
    // Takes the path of a bodiless collider, so bodies near the old and new positions wake.
    setColliderPose(id, pose);
}

void PhysicsScene::setCharacterShape(PhysicsId id, float radius, float height) {
    ShapeDesc shape = m_impl->collider(id).desc.shape;
    // An unchanged size returns early, which spares the capsule a rebuild and keeps its cached
    // pairs.
    if (shape.radius == radius && shape.height == height) return;
    shape.radius = radius;
    shape.height = height;
    setColliderShape(id, shape);
}

} // namespace engine::detail
