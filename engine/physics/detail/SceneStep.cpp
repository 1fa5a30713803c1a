// One simulation step and the trigger and contact events it leaves for the world to deliver.
#include "engine/physics/detail/BulletScene.h"

#include <cmath>
#include <iterator>

namespace engine::detail {

namespace {

// How far a swept body's fastest point may move in one part of a step. Contacts are found where bodies
// stand when a part begins, so a corner can go this deep into a wall before anything holds it back; much
// deeper and the push-out takes frames. The step is cut into more parts while anything moves that fast; a
// cube let go at hand height lands below it, in one.
constexpr float kMaxReach = 0.12f;
// At most this many parts: what is faster still is left to the sweep.
constexpr int kMaxParts = 8;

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

int PhysicsScene::Impl::partsFor(float dt) const {
    int parts = 1;
    for (const auto& b : bodies) {
        if (!b || b->desc.motion != BodyMotion::Dynamic || !b->desc.continuous || b->outerRadius <= 0.0f)
            continue;
        const btRigidBody& r = *b->rigid;
        if (!r.isActive()) continue;
        const float along = r.getLinearVelocity().length() * dt;
        const float turning = r.getAngularVelocity().length() * dt * b->outerRadius;
        const float allowed = std::min(kMaxReach, 0.5f * b->innerRadius);
        const float threshold = r.getCcdMotionThreshold();
        for (; parts < kMaxParts; ++parts) {
            const float n = static_cast<float>(parts);
            // Swept, a body stops where its sweep sphere meets something: only what lies outside the
            // sphere goes in. Turning about its middle, no point gets further out than the farthest one.
            float in = along / n;
            if (threshold > 0.0f && in > threshold)
                in = std::min(in, b->outerRadius - r.getCcdSweptSphereRadius());
            in += std::min(turning / n, b->outerRadius - b->innerRadius);
            if (in <= allowed) break;
        }
    }
    return parts;
}

void PhysicsScene::Impl::collectContacts(bool firstPart, bool lastPart) {
    auto isCompound = [](const btCollisionObject* o) { return o->getCollisionShape()->isCompound(); };
    std::vector<ContactRef>& refs = contactRefs;
    std::vector<std::uint64_t>& touching = contactTouching;
    refs.clear();
    touching.clear();
    if (firstPart) {
        contactEvents.clear();
        contactsReported.clear();
    }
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
    // New since the last step and not yet reported in this one: a pair that touches for one part of a cut
    // step only still gets its event.
    newContacts.clear();
    if (firstPart && lastPart) {
        contactPairs.update(touching);
        newContacts.assign(contactPairs.entered().begin(), contactPairs.entered().end());
    } else {
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        const std::vector<std::uint64_t>& before = contactPairs.current();
        std::set_difference(touching.begin(), touching.end(), before.begin(), before.end(),
                            std::back_inserter(newContacts));
        std::erase_if(newContacts, [this](std::uint64_t k) {
            return std::find(contactsReported.begin(), contactsReported.end(), k) != contactsReported.end();
        });
        if (lastPart) contactPairs.update(touching);
    }
    if (!newContacts.empty()) {
        std::stable_sort(refs.begin(), refs.end(),
                         [](const ContactRef& x, const ContactRef& y) { return x.key < y.key; });
        auto velocityOf = [this](PhysicsId c) {
            const ColliderEntry& e = collider(c);
            if (e.desc.body == kNoId) return btVector3(0, 0, 0);
            return body(e.desc.body).velocityBeforeStep;
        };
        for (std::uint64_t k : newContacts) {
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
            contactsReported.push_back(k);
        }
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
    const int parts = s.partsFor(dt);
    if (parts == 1)
        s.world.stepSimulation(dt, 0, dt);
    else
        s.world.stepInParts(dt, parts, [&](int i) {
            if (i + 1 < parts) s.collectContacts(i == 0, false);
        });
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
    s.collectContacts(parts == 1, true);
}

const std::vector<TriggerEvent>& PhysicsScene::triggerEvents() const {
    return m_impl->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsScene::contactEvents() const {
    return m_impl->contactEvents;
}

} // namespace engine::detail
