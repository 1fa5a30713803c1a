/*
 * Answers geometric questions about the Bullet world without stepping it: casts along a line, and
 * overlap tests at a place. A cast first lists the colliders its start shape already overlaps,
 * then runs Bullet's ray or sweep with a callback that filters out those and whatever the
 * QueryFilter rejects. Overlap and penetration queries instead build a temporary collision object
 * on the stack and hand it to probeContacts with a predicate. Both routes turn Bullet objects into
 * collider ids, so colliders merged into one body are still judged and reported one by one.
 */
#include "engine/physics/detail/BulletScene.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Beyond this Bullet's single-precision rays lose their footing.
constexpr float kMaxQueryDistance = 1.0e5f;
// Radius of the point probe that finds colliders a ray starts inside.
constexpr float kPointProbeRadius = 1.0e-4f;

// Makes `direction` a unit vector and caps the distance, both in place, so callers must use the
// changed values afterwards. The negated comparisons also reject NaN, which a plain `<=` test
// would let through. Direction (0, 0, 5) with distance 2e6 becomes (0, 0, 1) with 1e5; a zero
// direction or a distance of 0 returns false and the cast reports no hit.
bool prepare(Vector3& direction, float& maxDistance) {
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return false;
    direction /= len;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

// For a compound shape Bullet passes the child's index in m_triangleIndex. A plain convex shape
// comes without shape info, which gives -1.
int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

// Filter state carried by both cast callbacks. The scene and filter are borrowed pointers, so a
// context must not outlive the query call that fills it.
struct QueryContext {
    PhysicsScene::Impl* impl = nullptr;
    const QueryFilter* filter = nullptr;
    // The order matters: accept() looks ids up with a binary search.
    std::vector<PhysicsId> excluded; ///< Sorted.

    // Coarse test per Bullet object, before any exact shape test. A body passes as soon as it has
    // a solid collider, because its colliders can differ in layer and the one being hit isn't
    // known yet; accept() decides that later.
    bool objectMayPass(const btCollisionObject* o) const {
        switch (static_cast<EntryKind>(o->getUserIndex())) {
        case EntryKind::Body:
            return !impl->body(static_cast<PhysicsId>(o->getUserIndex2())).solids.empty();
        case EntryKind::Collider:
            return impl->passesQuery(impl->collider(static_cast<PhysicsId>(o->getUserIndex2())), *filter);
        case EntryKind::Probe:
            return false;
        }
        return false;
    }
    // Final test per hit, once the child is known. Returns kNoId when the hit maps to no collider,
    // fails the filter or belongs to a collider in `excluded`.
    PhysicsId accept(const btCollisionObject* o, int child) const {
        const PhysicsId id = impl->colliderOf(o, child);
        if (id == kNoId || !impl->passesQuery(impl->collider(id), *filter)) return kNoId;
        if (std::binary_search(excluded.begin(), excluded.end(), id)) return kNoId;
        return id;
    }
};

// Colliders whose volume holds the probe shape at `origin`; casts do not hit them.
std::vector<PhysicsId> startOverlaps(PhysicsScene::Impl& impl, btConvexShape& shape, Vector3 origin,
                                     const QueryFilter& filter) {
    // The probe only borrows the shape and is never added to the world, so both can live on the
    // stack.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(origin)));
    probe.setUserIndex(static_cast<int>(EntryKind::Probe));
    const auto contacts =
        impl.probeContacts(probe, 0.0f, [&](const ColliderEntry& c) { return impl.passesQuery(c, filter); });
    std::vector<PhysicsId> ids;
    for (const auto& c : contacts)
        ids.push_back(c.collider);
    // Sorted for the binary search in accept(), and because overlapSphere returns this list as its
    // id-ordered result.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Serves both ray queries. `hits` and `fractions` run in parallel; distance and point stay zero
// here and are worked out from the fraction by the caller.
struct RayCallback : btCollisionWorld::RayResultCallback {
    QueryContext ctx;
    bool collectAll = false;
    std::vector<QueryHit> hits;
    std::vector<btScalar> fractions;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ctx.objectMayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const PhysicsId id = ctx.accept(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // Returning the fraction unchanged keeps the ray at its present length, so a rejected
        // collider doesn't hide what lies behind it.
        if (id == kNoId) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Collecting never lowers m_closestHitFraction, so Bullet goes on reporting farther
        // objects. A collider hit several times, such as a mesh crossed by the ray, keeps one
        // entry with its nearest hit: fractions 0.6 then 0.2 leave 0.2.
        if (collectAll) {
            for (std::size_t i = 0; i < hits.size(); ++i) {
                if (hits[i].collider != id) continue;
                if (r.m_hitFraction < fractions[i]) {
                    fractions[i] = r.m_hitFraction;
                    hits[i].normal = fromBt(normal);
                }
                return m_closestHitFraction;
            }
            hits.push_back({id, Vector3(0.0f), fromBt(normal), 0.0f});
            fractions.push_back(r.m_hitFraction);
            return m_closestHitFraction;
        }
        // Shrinking the fraction lets Bullet skip whatever is farther away. `hits` therefore holds
        // at most one entry in this mode.
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            hits.assign(1, {id, Vector3(0.0f), fromBt(normal), 0.0f});
            fractions.assign(1, r.m_hitFraction);
        }
        return m_closestHitFraction;
    }
};

// Keeps the nearest accepted hit of a sweep. Until sphereCast scales it, the distance in `best` is
// a fraction from 0 to 1.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    QueryContext ctx;
    std::optional<QueryHit> best;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ctx.objectMayPass(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const PhysicsId id = ctx.accept(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        if (id == kNoId || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        best = QueryHit{id, fromBt(r.m_hitPointLocal), glm::normalize(fromBt(normal)), r.m_hitFraction};
        return m_closestHitFraction;
    }
};

} // namespace

std::optional<QueryHit> PhysicsScene::raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                              const QueryFilter& filter) const {
    if (!prepare(direction, maxDistance)) return std::nullopt;
    Impl& s = *m_impl;
    btSphereShape point(kPointProbeRadius);
    RayCallback cb;
    // Colliders around the origin are found up front with a tiny sphere and then ignored by the
    // callback.
    cb.ctx = {&s, &filter, startOverlaps(s, point, origin, filter)};
    const btVector3 from = toBt(origin), to = toBt(origin + direction * maxDistance);
    s.world.rayTest(from, to, cb);
    if (cb.hits.empty()) return std::nullopt;
    QueryHit hit = cb.hits.front();
    // Fractions refer to the distance after prepare() capped it. With a request of 1e6 m the ray
    // is 1e5 m long, so a fraction of 0.5 means 50000 m.
    hit.distance = cb.fractions.front() * maxDistance;
    hit.point = origin + direction * hit.distance;
    hit.normal = glm::normalize(hit.normal);
    return hit;
}

std::vector<QueryHit> PhysicsScene::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                               const QueryFilter& filter) const {
    if (!prepare(direction, maxDistance)) return {};
    Impl& s = *m_impl;
    btSphereShape point(kPointProbeRadius);
    RayCallback cb;
    cb.collectAll = true;
    cb.ctx = {&s, &filter, startOverlaps(s, point, origin, filter)};
    s.world.rayTest(toBt(origin), toBt(origin + direction * maxDistance), cb);
    for (std::size_t i = 0; i < cb.hits.size(); ++i) {
        cb.hits[i].distance = cb.fractions[i] * maxDistance;
        cb.hits[i].point = origin + direction * cb.hits[i].distance;
        cb.hits[i].normal = glm::normalize(cb.hits[i].normal);
    }
    // Bullet reports hits in the order it visits objects, not by distance. The stable sort leaves
    // equally distant hits in that order.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const QueryHit& a, const QueryHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

std::optional<QueryHit> PhysicsScene::sphereCast(Vector3 origin, float radius, Vector3 direction,
                                                 float maxDistance, const QueryFilter& filter) const {
    if (!prepare(direction, maxDistance)) return std::nullopt;
    Impl& s = *m_impl;
    // A zero or negative radius becomes the point probe's radius. The same sphere serves the start
    // test and the sweep, so both agree on what is touched at the origin.
    btSphereShape sphere(std::max(radius, kPointProbeRadius));
    SweepCallback cb;
    cb.ctx = {&s, &filter, startOverlaps(s, sphere, origin, filter)};
    const btTransform from(btQuaternion::getIdentity(), toBt(origin));
    const btTransform to(btQuaternion::getIdentity(), toBt(origin + direction * maxDistance));
    s.world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.best) return std::nullopt;
    QueryHit hit = *cb.best;
    // This is how far the sphere's centre travels, not the distance to the hit point. A sphere of
    // radius 0.5 sent 20 m towards a wall 10 m away stops at a fraction of about 0.475, so about
    // 9.5 m.
    hit.distance *= maxDistance;
    // The surface faces the caster.
    if (glm::dot(hit.normal, direction) > 0.0f) hit.normal = -hit.normal;
    return hit;
}

std::vector<PhysicsId> PhysicsScene::overlapSphere(Vector3 centre, float radius,
                                                   const QueryFilter& filter) const {
    btSphereShape sphere(std::max(radius, kPointProbeRadius));
    return startOverlaps(*m_impl, sphere, centre, filter);
}

std::vector<PenetrationInfo> PhysicsScene::penetrations(PhysicsId id, float minDepth) const {
    Impl& s = *m_impl;
    const ColliderEntry& self = s.collider(id);
    // A collider without a collision object of its own still has its own shape, so it can be
    // tested alone rather than with the rest of its body.
    btCollisionShape* shape = self.object ? self.object->getCollisionShape() : self.shape.shape.get();
    std::vector<PenetrationInfo> out;
    if (!shape || self.desc.isTrigger) return out;
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(toBt(colliderWorldPose(id)));
    probe.setUserIndex(static_cast<int>(EntryKind::Probe));
    // Contact distances are negative when shapes overlap, hence the negated limit: a minDepth of
    // 0.01 becomes -0.01, and a contact at -0.03 is returned as depth 0.03. A negative minDepth
    // counts as 0.
    const auto contacts = s.probeContacts(probe, -std::max(minDepth, 0.0f), [&](const ColliderEntry& c) {
        // Static colliders all carry kNoId as their body, so without the kNoId check two of them
        // would pass for parts of the same body and be skipped.
        return c.id != id && !c.desc.isTrigger && (c.desc.body == kNoId || c.desc.body != self.desc.body) &&
               s.touch(self.desc.layer, c.desc.layer);
    });
    for (const auto& c : contacts)
        out.push_back({c.collider, -c.distance, fromBt(c.normalOnOther)});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.other < b.other; });
    return out;
}

std::vector<PenetrationInfo> PhysicsScene::boxPenetrations(Vector3 centre, Vector3 halfExtents,
                                                           Quaternion rotation, const QueryFilter& filter,
                                                           float minDepth) const {
    Impl& s = *m_impl;
    // Negative extents are mirrored and flat ones thickened to the probe radius, so the box always
    // has some volume.
    btBoxShape shape(toBt(glm::max(glm::abs(halfExtents), Vector3(kPointProbeRadius))));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(toBt(glm::normalize(rotation)), toBt(centre)));
    probe.setUserIndex(static_cast<int>(EntryKind::Probe));
    // Works on a copy: triggers are left out whatever the caller asked for, while the layer mask
    // still applies.
    QueryFilter solids = filter;
    solids.hitTriggers = false;
    const auto contacts = s.probeContacts(probe, -std::max(minDepth, 0.0f),
                                          [&](const ColliderEntry& c) { return s.passesQuery(c, solids); });
    std::vector<PenetrationInfo> out;
    for (const auto& c : contacts)
        out.push_back({c.collider, -c.distance, fromBt(c.normalOnOther)});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.other < b.other; });
    return out;
}

void PhysicsScene::colliderBounds(PhysicsId id, Vector3& min, Vector3& max) const {
    const ColliderEntry& c = m_impl->collider(id);
    const btCollisionShape* shape = c.object ? c.object->getCollisionShape() : c.shape.shape.get();
    // Without a shape both corners come back as the world origin.
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    if (shape) shape->getAabb(toBt(colliderWorldPose(id)), lo, hi);
    min = fromBt(lo);
    max = fromBt(hi);
}

} // namespace engine::detail
