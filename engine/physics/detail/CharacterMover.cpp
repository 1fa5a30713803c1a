// The capsule character's move: three swept passes (up, sideways, down) with sliding, step climbing and a
// slope limit, on Bullet's convex sweeps.
#include "engine/core/Assert.h"
#include "engine/physics/detail/BulletScene.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Distance kept short of each hit so the next sweep does not start in contact, m.
constexpr float kBackoff = 1.0e-3f;
constexpr float kMinMotion = 1.0e-5f;
constexpr int kSideIterations = 4;
constexpr int kDownIterations = 4;
constexpr int kDepenetrateIterations = 4;
// How far inside a ledge's rim, and from how high, the face under a landing is probed, m.
constexpr float kEdgeProbeInset = 0.02f;
constexpr float kEdgeProbeHeight = 0.05f;
// A whole move shorter than this is sweep noise against what already touches us, not motion, m. Kept
// well under the backoff so that real sliding, however slow, is never taken for it.
constexpr float kRestTolerance = 1.0e-4f;

enum class Pass { Up, Side, Down };

struct SweepHit {
    PhysicsId collider = kNoId;
    float fraction = 1.0f;
    Vector3 normal{0.0f};
    Vector3 point{0.0f};
};

class Mover {
public:
    Mover(PhysicsScene::Impl& scene, ColliderEntry& self, const CharacterMoveParams& params)
        : m_scene(scene), m_self(self), m_params(params), m_radius(std::max(self.desc.shape.radius, 1e-3f)),
          m_height(std::max(self.desc.shape.height, 2.0f * m_radius)),
          m_sweepShape(m_radius + std::max(params.skinWidth, 0.0f), m_height - 2.0f * m_radius),
          m_bodyShape(m_radius, m_height - 2.0f * m_radius),
          m_walkableCos(std::cos(std::clamp(params.slopeLimit, 0.0f, 90.0f) * math::kDeg2Rad) - 1e-4f) {}

    void move(Vector3 origin, Vector3 displacement, CharacterMoveResult& result) {
        const Vector3 start = depenetrate(origin);
        const bool hasSide =
            displacement.x * displacement.x + displacement.z * displacement.z > kMinMotion * kMinMotion;
        const float step = (hasSide && displacement.y <= kMinMotion && m_params.wasGrounded)
                               ? std::clamp(m_params.stepOffset, 0.0f, m_height)
                               : 0.0f;
        attempt(start, displacement, step, result);
        // A step up counts only when it comes down onto walkable ground without sliding off anything on the
        // way down: coming down the rim of a ledge too high to climb would carry us back off the ledge. A
        // failed step leaves no trace: the move is made again, flat.
        if (step > 0.0f && (!m_landedWalkable || m_slidDown)) attempt(start, displacement, 0.0f, result);
        settle(origin, result);
    }

private:
    // Pressed against what it touches, the sweeps return the same contact give or take their rounding:
    // that is no motion, and reporting it would read as a creeping speed.
    void settle(Vector3 origin, CharacterMoveResult& result) const {
        Vector3& p = result.position;
        if (glm::length(p - origin) < kRestTolerance) {
            p = origin;
            return;
        }
        if (m_landedWalkable && std::abs(p.y - origin.y) < kRestTolerance) p.y = origin.y;
    }

    // Fills `result` afresh, reusing the storage of its hit list.
    void attempt(Vector3 start, Vector3 d, float step, CharacterMoveResult& result) {
        result.flags = kSideNone;
        result.hits.clear();
        m_result = &result;
        m_travelled = 0.0f;
        m_landedWalkable = false;
        m_slidDown = false;
        m_footY = start.y - 0.5f * m_height;
        Vector3 pos = start;

        const float rise = std::max(d.y, 0.0f);
        float lifted = 0.0f;
        if (rise + step > 0.0f) {
            const float before = pos.y;
            pos = slide(pos, Vector3(0.0f, rise + step, 0.0f), Pass::Up, rise > 0.0f);
            lifted = pos.y - before;
        }
        const float stepLifted = std::clamp(lifted - rise, 0.0f, step);
        const Vector3 side(d.x, 0.0f, d.z);
        if (glm::dot(side, side) > kMinMotion * kMinMotion) pos = slide(pos, side, Pass::Side, true);
        const float fall = std::max(-d.y, 0.0f) + stepLifted;
        if (fall > 0.0f) pos = slide(pos, Vector3(0.0f, -fall, 0.0f), Pass::Down, true);

        result.position = pos;
        m_result = nullptr;
    }

    bool walkable(const SweepHit& h, Pass pass) const {
        if (h.normal.y < m_walkableCos) return false;
        // A ledge touched above the step height is a wall however its edge is rounded, and coming down
        // onto its rim is no landing either.
        if (pass != Pass::Up && h.point.y > m_footY - m_params.skinWidth + m_params.stepOffset + 1e-3f)
            return false;
        return true;
    }

    // Landing on the rim of a ledge gives a slanted contact normal; what counts is the face the rim bounds,
    // just beyond the contact as seen from the capsule's axis. On a true slope that face is the slope itself.
    bool edgeOfGround(const SweepHit& h, Vector3 centre) const {
        Vector3 in(h.point.x - centre.x, 0.0f, h.point.z - centre.z);
        const float len = glm::length(in);
        if (len < 1e-4f) return false;
        in *= kEdgeProbeInset / len;
        const Vector3 from = h.point + in + Vector3(0.0f, kEdgeProbeHeight, 0.0f);
        const Vector3 to = from - Vector3(0.0f, 2.0f * kEdgeProbeHeight, 0.0f);
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            using ClosestRayResultCallback::ClosestRayResultCallback;
            const Mover* mover = nullptr;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != mover->m_self.object.get() &&
                       static_cast<EntryKind>(o->getUserIndex()) != EntryKind::Probe;
            }
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
                const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                if (!mover->blocks(mover->m_scene.colliderOf(r.m_collisionObject, child)))
                    return m_closestHitFraction;
                return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
            }
        };
        Callback cb(toBt(from), toBt(to));
        cb.mover = this;
        m_scene.world.rayTest(toBt(from), toBt(to), cb);
        if (!cb.hasHit()) return false;
        const float surfaceY = cb.m_hitPointWorld.y();
        return cb.m_hitNormalWorld.normalized().y() >= m_walkableCos &&
               surfaceY <= m_footY - m_params.skinWidth + m_params.stepOffset + 1e-3f;
    }

    Vector3 slide(Vector3 pos, Vector3 motion, Pass pass, bool report) {
        const Vector3 intended = motion;
        const int iterations =
            pass == Pass::Up ? 1 : (pass == Pass::Side ? kSideIterations : kDownIterations);
        Vector3 remaining = motion;
        for (int i = 0; i < iterations; ++i) {
            const float len = glm::length(remaining);
            if (len < kMinMotion) break;
            const Vector3 dir = remaining / len;
            const std::optional<SweepHit> hit = sweep(pos, pos + remaining, dir);
            if (!hit) {
                pos += remaining;
                m_travelled += len;
                break;
            }
            const float travel = std::max(0.0f, hit->fraction * len - kBackoff);
            pos += dir * travel;
            m_travelled += travel;
            const bool isGround = walkable(*hit, pass) || (pass == Pass::Down && edgeOfGround(*hit, pos));
            if (report) {
                m_result->flags |= pass == Pass::Up ? kAbove : (isGround ? kBelow : kSides);
                record(*hit, dir);
            }
            if (pass == Pass::Up) break;
            remaining = dir * (len - travel);
            if (pass == Pass::Down) {
                // Ground stops a fall; anything steeper lets it slide down along the surface.
                if (isGround) {
                    m_landedWalkable = true;
                    break;
                }
                m_slidDown = true;
                remaining -= hit->normal * glm::dot(remaining, hit->normal);
            } else if (isGround) {
                remaining -= hit->normal * glm::dot(remaining, hit->normal);
            } else {
                // Too steep to walk: it blocks like a vertical wall, never lifting us.
                Vector3 n(hit->normal.x, 0.0f, hit->normal.z);
                const float nl = glm::length(n);
                if (nl < 1e-4f) break;
                n /= nl;
                remaining -= n * glm::dot(remaining, n);
                remaining.y = 0.0f;
            }
            // Never slide back against the way we were asked to go.
            if (glm::dot(remaining, intended) <= 0.0f) break;
        }
        return pos;
    }

    void record(const SweepHit& h, Vector3 dir) {
        for (const CharacterHit& existing : m_result->hits)
            if (existing.collider == h.collider) return;
        m_result->hits.push_back({h.collider, h.point, h.normal, dir, m_travelled});
    }

    bool blocks(PhysicsId id) const {
        if (id == kNoId || id == m_self.id) return false;
        const ColliderEntry& c = m_scene.collider(id);
        return !c.desc.isTrigger && m_scene.touch(m_self.desc.layer, c.desc.layer);
    }

    std::optional<SweepHit> sweep(Vector3 from, Vector3 to, Vector3 dir) {
        struct Callback : btCollisionWorld::ConvexResultCallback {
            const Mover* mover = nullptr;
            btVector3 dir;
            std::optional<SweepHit> best;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == mover->m_self.object.get()) return false;
                const auto kind = static_cast<EntryKind>(o->getUserIndex());
                if (kind == EntryKind::Body)
                    return !mover->m_scene.body(static_cast<PhysicsId>(o->getUserIndex2())).solids.empty();
                return kind == EntryKind::Collider;
            }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                     bool normalInWorldSpace) override {
                const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                const PhysicsId id = mover->m_scene.colliderOf(r.m_hitCollisionObject, child);
                if (!mover->blocks(id) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
                btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                       r.m_hitNormalLocal;
                if (n.length2() < 1e-12f) return m_closestHitFraction;
                n.normalize();
                // Contacts we are moving away from or along do not stop us.
                if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
                m_closestHitFraction = r.m_hitFraction;
                best = SweepHit{id, r.m_hitFraction, fromBt(n), fromBt(r.m_hitPointLocal)};
                return m_closestHitFraction;
            }
        };
        Callback cb;
        cb.mover = this;
        cb.dir = toBt(dir);
        const btTransform a(btQuaternion::getIdentity(), toBt(from));
        const btTransform b(btQuaternion::getIdentity(), toBt(to));
        m_scene.world.convexSweepTest(&m_sweepShape, a, b, cb);
        return cb.best;
    }

    // Pushes the capsule out of anything that moved into it since the last move.
    Vector3 depenetrate(Vector3 pos) {
        btCollisionObject probe;
        probe.setCollisionShape(&m_bodyShape);
        probe.setUserIndex(static_cast<int>(EntryKind::Probe));
        for (int i = 0; i < kDepenetrateIterations; ++i) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(pos)));
            const auto contacts =
                m_scene.probeContacts(probe, 0.0f, [this](const ColliderEntry& c) { return blocks(c.id); });
            const PhysicsScene::Impl::ProbeContact* deepest = nullptr;
            for (const auto& c : contacts)
                if (c.distance < -1e-4f && (!deepest || c.distance < deepest->distance)) deepest = &c;
            if (!deepest) break;
            pos += fromBt(deepest->normalOnOther) * (-deepest->distance + kBackoff);
        }
        return pos;
    }

    PhysicsScene::Impl& m_scene;
    ColliderEntry& m_self;
    const CharacterMoveParams& m_params;
    float m_radius;
    float m_height;
    btCapsuleShape m_sweepShape;
    btCapsuleShape m_bodyShape;
    float m_walkableCos;

    CharacterMoveResult* m_result = nullptr;
    float m_travelled = 0.0f;
    float m_footY = 0.0f;
    bool m_landedWalkable = false;
    bool m_slidDown = false; ///< The down pass slid along something too steep to stand on.
};

} // namespace

CharacterMoveResult PhysicsScene::moveCharacter(PhysicsId id, Vector3 displacement,
                                                const CharacterMoveParams& params) {
    CharacterMoveResult result;
    moveCharacter(id, displacement, params, result);
    return result;
}

void PhysicsScene::moveCharacter(PhysicsId id, Vector3 displacement, const CharacterMoveParams& params,
                                 CharacterMoveResult& result) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    GW_ASSERT(c.character, "PhysicsScene::moveCharacter(): the collider is not a character");
    const Vector3 start = c.desc.pose.position;
    if (glm::length(displacement) < params.minMoveDistance) {
        result.flags = kSideNone;
        result.position = start;
        result.hits.clear();
        return;
    }
    Mover mover(s, c, params);
    mover.move(start, displacement, result);
    if (glm::distance(result.position, start) > 0.0f) setCharacterPosition(id, result.position);
}

} // namespace engine::detail
