// One simulation step and the trigger and contact events it leaves for the world to deliver.
#include "engine/physics/detail/BulletScene.h"

namespace engine::detail {

namespace {

// Which children of `other` overlap the tested object, into a list the caller keeps.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* o, std::vector<int>& out) : other(o), children(out) {
        children.clear();
    }
    const btCollisionObject* other;
    std::vector<int>& children;
    bool any = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper*, int, int index1) override {
        if (cp.getDistance() > 0.0f) return 0;
        any = true;
        children.push_back(w0->getCollisionObject() == other ? index0 : index1);
        return 0;
    }
};

} // namespace

void PhysicsScene::Impl::collectTriggerPairs(std::vector<std::uint64_t>& out) {
    for (auto& entry : colliders) {
        if (!entry || !entry->desc.isTrigger || !entry->object) continue;
        ColliderEntry& t = *entry;
        const btBroadphaseProxy* proxy = t.object->getBroadphaseHandle();
        // Copied: the checks below may run queries of their own.
        m_triggerFound = aabbQuery(proxy->m_aabbMin, proxy->m_aabbMax);
        for (btCollisionObject* o : m_triggerFound) {
            if (o == t.object.get()) continue;
            const auto id = static_cast<PhysicsId>(o->getUserIndex2());
            const auto kind = static_cast<EntryKind>(o->getUserIndex());
            if (kind == EntryKind::Body) {
                const BodyEntry& b = body(id);
                bool any = false;
                for (PhysicsId s : b.solids)
                    any = any || triggerPairAllowed(t, collider(s));
                if (!any) continue;
                OverlapCallback cb(o, overlapChildren);
                world.contactPairTest(t.object.get(), o, cb);
                for (int child : cb.children) {
                    const PhysicsId s = colliderOf(o, child);
                    if (s != kNoId && triggerPairAllowed(t, collider(s)))
                        out.push_back(PairTracker::key(t.id, s));
                }
            } else if (kind == EntryKind::Collider) {
                const ColliderEntry& other = collider(id);
                // A pair of triggers is tested once, from the older one.
                if (other.desc.isTrigger && other.id < t.id) continue;
                if (!triggerPairAllowed(t, other)) continue;
                OverlapCallback cb(o, overlapChildren);
                world.contactPairTest(t.object.get(), o, cb);
                if (cb.any) out.push_back(PairTracker::key(t.id, other.id));
            }
        }
    }
}

void PhysicsScene::Impl::collectContacts() {
    auto isCompound = [](const btCollisionObject* o) { return o->getCollisionShape()->isCompound(); };
    std::vector<ContactRef>& refs = contactRefs;
    std::vector<std::uint64_t>& touching = contactTouching;
    refs.clear();
    touching.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (!isCompound(m->getBody0()) && !isCompound(m->getBody1())) {
            // One collider on each side: the whole manifold is one pair.
            bool any = false;
            for (int j = 0; j < m->getNumContacts() && !any; ++j)
                any = m->getContactPoint(j).getDistance() <= kTouchDistance;
            if (!any) continue;
            const PhysicsId a = colliderOf(m->getBody0(), -1), b = colliderOf(m->getBody1(), -1);
            if (a == kNoId || b == kNoId || a == b) continue;
            const std::uint64_t k = PairTracker::key(a, b);
            refs.push_back({k, m, -1, a});
            touching.push_back(k);
            continue;
        }
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            const PhysicsId a = colliderOf(m->getBody0(), pt.m_index0);
            const PhysicsId b = colliderOf(m->getBody1(), pt.m_index1);
            if (a == kNoId || b == kNoId || a == b) continue;
            const std::uint64_t k = PairTracker::key(a, b);
            refs.push_back({k, m, j, a});
            touching.push_back(k);
        }
    }
    contactPairs.update(touching);
    contactEvents.clear();
    if (contactPairs.entered().empty()) return;
    std::stable_sort(refs.begin(), refs.end(),
                     [](const ContactRef& x, const ContactRef& y) { return x.key < y.key; });
    auto velocityOf = [this](PhysicsId c) {
        const ColliderEntry& e = collider(c);
        if (e.desc.body == kNoId) return btVector3(0, 0, 0);
        return body(e.desc.body).velocityBeforeStep;
    };
    for (std::uint64_t k : contactPairs.entered()) {
        ContactEvent ev;
        ev.a = PairTracker::low(k);
        ev.b = PairTracker::high(k);
        auto it = std::lower_bound(refs.begin(), refs.end(), k,
                                   [](const ContactRef& r, std::uint64_t key) { return r.key < key; });
        for (; it != refs.end() && it->key == k; ++it) {
            const int first = it->point < 0 ? 0 : it->point;
            const int last = it->point < 0 ? it->manifold->getNumContacts() : it->point + 1;
            for (int j = first; j < last; ++j) {
                const btManifoldPoint& pt = it->manifold->getContactPoint(j);
                if (pt.getDistance() > kTouchDistance) continue;
                // Bullet's normal points from body 1 to body 0.
                const btVector3 n = it->onBody0 == ev.a ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                ev.points.push_back({fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                                     fromBt(n), pt.getDistance(), pt.getAppliedImpulse()});
            }
        }
        ev.relativeVelocity = fromBt(velocityOf(ev.a) - velocityOf(ev.b));
        contactEvents.push_back(std::move(ev));
    }
}

void PhysicsScene::step(float dt) {
    Impl& s = *m_impl;
    if (dt != s.lastDt) {
        s.lastDt = dt;
        for (auto& b : s.bodies)
            if (b && b->desc.motion == BodyMotion::Dynamic) s.configureBody(*b);
    }
    for (auto& b : s.bodies) {
        if (!b) continue;
        b->velocityBeforeStep = b->rigid->getLinearVelocity();
        b->activeBeforeStep = b->rigid->isActive();
    }
    s.world.stepSimulation(dt, 0, dt);
    s.movedBodies.clear();
    for (auto& b : s.bodies) {
        if (!b || b->desc.motion != BodyMotion::Dynamic) continue;
        if (!b->activeBeforeStep && !b->rigid->isActive()) continue;
        b->desc.pose = fromBt(b->rigid->getWorldTransform());
        s.movedBodies.push_back(b->id);
    }
    // Bullet leaves bounds as they were before integration; triggers and queries need them current.
    s.world.updateAabbs();
    for (PhysicsId id : s.movedBodies)
        s.placeTriggers(s.body(id));

    s.triggerTouching.clear();
    s.collectTriggerPairs(s.triggerTouching);
    s.triggerPairs.update(s.triggerTouching);
    s.triggerEvents.clear();
    for (std::uint64_t k : s.triggerPairs.left())
        s.triggerEvents.push_back({TriggerPhase::Exit, PairTracker::low(k), PairTracker::high(k)});
    for (std::uint64_t k : s.triggerPairs.entered())
        s.triggerEvents.push_back({TriggerPhase::Enter, PairTracker::low(k), PairTracker::high(k)});
    for (std::uint64_t k : s.triggerPairs.current())
        s.triggerEvents.push_back({TriggerPhase::Stay, PairTracker::low(k), PairTracker::high(k)});
    s.collectContacts();
}

const std::vector<TriggerEvent>& PhysicsScene::triggerEvents() const {
    return m_impl->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsScene::contactEvents() const {
    return m_impl->contactEvents;
}

} // namespace engine::detail
