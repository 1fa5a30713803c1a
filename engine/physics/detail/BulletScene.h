#pragma once
// Bullet-side state of a PhysicsScene. Included only by the physics module's own .cpp files.
#include "engine/physics/detail/PairTracker.h"
#include "engine/physics/detail/PhysicsScene.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::detail {

inline btVector3 toBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion fromBt(const btQuaternion& q) {
    return math::quat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform toBt(const PhysicsPose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}
inline PhysicsPose fromBt(const btTransform& t) {
    return {fromBt(t.getOrigin()), fromBt(t.getRotation())};
}

// Solid pairs closer than this count as touching (the contact offset).
constexpr float kTouchDistance = 0.01f;

// Combine rules ride in user index 3: friction in the low four bits, bounce in the next four.
inline int combineBits(std::uint8_t friction, std::uint8_t bounce) {
    return (friction & 15) | ((bounce & 15) << 4);
}

// Shapes Bullet cannot move or use as a volume become hulls.
inline ShapeDesc effectiveShape(const ShapeDesc& s, bool trigger, bool onDynamicBody) {
    ShapeDesc out = s;
    if (out.kind == ShapeKind::TriangleMesh && (trigger || onDynamicBody)) out.kind = ShapeKind::ConvexMesh;
    return out;
}

template <typename T>
void eraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

/// Stored in btCollisionObject::getUserIndex() to say what an object stands for; the id is in user index 2.
enum class EntryKind : int { Probe = 0, Body = 1, Collider = 2 };

/// A built Bullet shape and whatever it borrows.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<const void> keepAlive; ///< Shared mesh data the shape points into.
};

/// Builds the Bullet shape for a description. Triangle meshes on a dynamic body fall back to convex.
BuiltShape buildShape(const ShapeDesc& desc);

struct ColliderEntry {
    PhysicsId id = kNoId;
    ColliderDesc desc;
    bool character = false;
    BuiltShape shape;
    /// Its own object, unless it is a solid collider that lives inside its body's shape.
    std::unique_ptr<btCollisionObject> object;
    bool isStatic() const { return desc.body == kNoId && !character; }
};

struct BodyEntry {
    PhysicsId id = kNoId;
    BodyDesc desc;
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<PhysicsId> solids;   ///< Ascending; child i of the compound is solids[i].
    std::vector<PhysicsId> triggers; ///< Ascending.
    btVector3 velocityBeforeStep{0, 0, 0};
    bool activeBeforeStep = false;
    float outerRadius = 0.0f; ///< Farthest point of the shape from the body's origin, m.
    float innerRadius = 0.0f; ///< Smallest half extent of the shape's box, m.
};

/// Bullet's world, able to cut a step into equal parts: gravity, forces and the velocities of moved
/// kinematic bodies hold for the whole step, as in Bullet's own fixed substeps.
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    /// Steps `dt` in `parts` equal parts, calling `afterPart(i)` after each.
    template <typename AfterPart>
    void stepInParts(btScalar dt, int parts, AfterPart&& afterPart) {
        // Shallow overlaps are pushed out by a velocity of erp x depth / step: scaled with the part, that
        // velocity stays what a whole step gives, so a landing does not pop up harder for being cut.
        btContactSolverInfo& info = getSolverInfo();
        const btScalar erp = info.m_erp;
        info.m_erp = erp / static_cast<btScalar>(parts);
        saveKinematicState(dt);
        applyGravity();
        for (int i = 0; i < parts; ++i) {
            internalSingleStepSimulation(dt / static_cast<btScalar>(parts));
            synchronizeMotionStates();
            afterPart(i);
        }
        clearForces();
        info.m_erp = erp;
    }
};

/// Decides which solid pairs Bullet's broadphase keeps. Trigger pairs are never handed to Bullet: the
/// scene tests them itself after each step.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(PhysicsScene::Impl& impl) : m_impl(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    PhysicsScene::Impl& m_impl;
};

struct PhysicsScene::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter{*this};

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    float lastDt = 0.02f; ///< Step length drag is converted for, s.
    LayerMatrix layers = allLayersTouch();

    std::vector<std::unique_ptr<BodyEntry>> bodies;        ///< Index id - 1; null once removed.
    std::vector<std::unique_ptr<ColliderEntry>> colliders; ///< Index id - 1; null once removed.
    std::size_t liveBodies = 0;
    std::size_t liveColliders = 0;

    std::vector<PhysicsId> movedBodies;
    /// Broadphase box queries reuse these, so a step allocates nothing once warm.
    btNodeStack queryStack;
    std::vector<btCollisionObject*> queryFound;
    std::vector<btCollisionObject*> m_triggerFound;
    /// Objects whose broadphase box overlaps [aabbMin, aabbMax]; valid until the next query.
    const std::vector<btCollisionObject*>& aabbQuery(const btVector3& aabbMin, const btVector3& aabbMax);
    PairTracker triggerPairs;
    PairTracker contactPairs;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<ContactEvent> contactEvents;

    /// A touching point (or a whole manifold) of a solid pair, found while collecting contacts.
    struct ContactRef {
        std::uint64_t key;
        const btPersistentManifold* manifold;
        int point; ///< -1: every touching point of the manifold
        PhysicsId onBody0;
    };
    /// Scratch lists of one step, cleared and refilled each time so a warm step allocates nothing. The
    /// trackers swap the touching lists with their own, so both sides keep their storage.
    std::vector<std::uint64_t> triggerTouching;
    std::vector<std::uint64_t> contactTouching;
    std::vector<ContactRef> contactRefs;
    std::vector<std::uint64_t> contactsReported; ///< Pairs given an event earlier in this step.
    std::vector<std::uint64_t> newContacts;
    std::vector<int> overlapChildren;

    BodyEntry& body(PhysicsId id);
    const BodyEntry& body(PhysicsId id) const;
    ColliderEntry& collider(PhysicsId id);
    const ColliderEntry& collider(PhysicsId id) const;
    BodyEntry* findBody(PhysicsId id);
    ColliderEntry* findCollider(PhysicsId id);
    const ColliderEntry* findCollider(PhysicsId id) const;

    bool touch(int a, int b) const {
        if (a < 0 || a > 31 || b < 0 || b > 31) return false;
        return (layers[static_cast<std::size_t>(a)] >> b) & 1u;
    }

    /// The collider an object's contact or hit belongs to; `childIndex` picks the child of a compound.
    PhysicsId colliderOf(const btCollisionObject* object, int childIndex) const;
    /// Solid pairs Bullet may simulate.
    bool solidPairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
    /// Collider pairs that report trigger events.
    bool triggerPairAllowed(const ColliderEntry& a, const ColliderEntry& b) const;
    /// A collider passes a query's mask and trigger switch.
    bool passesQuery(const ColliderEntry& c, const QueryFilter& filter) const;

    void configureBody(BodyEntry& b);
    void rebuildBodyShape(BodyEntry& b);
    void placeTriggers(const BodyEntry& b);
    void applyMaterial(BodyEntry& b);
    /// Wakes dynamic bodies whose bounds overlap the box; used when something they may rest on moves.
    void wakeBodiesIn(const btVector3& aabbMin, const btVector3& aabbMax);
    void addObjectToWorld(ColliderEntry& c);

    void collectTriggerPairs(std::vector<std::uint64_t>& out);
    /// Contact events of pairs that touch after a part of the step and did not after the last step;
    /// the first part starts the step's list, the last one makes what touches then the current set.
    void collectContacts(bool firstPart, bool lastPart);
    /// How many parts the next step of `dt` is cut into so that no body's fastest point moves too far
    /// in one.
    int partsFor(float dt) const;

    /// Colliders touching a probe object (not in the world), each once, with the deepest point.
    struct ProbeContact {
        PhysicsId collider = kNoId;
        btVector3 normalOnOther{0, 0, 0}; ///< From the collider towards the probe.
        float distance = 0.0f;
        btVector3 pointOnOther{0, 0, 0};
    };
    template <typename Accept>
    std::vector<ProbeContact> probeContacts(btCollisionObject& probe, float maxDistance, Accept accept);
};

template <typename Accept>
std::vector<PhysicsScene::Impl::ProbeContact>
PhysicsScene::Impl::probeContacts(btCollisionObject& probe, float maxDistance, Accept accept) {
    struct Callback : btCollisionWorld::ContactResultCallback {
        Impl* impl = nullptr;
        btCollisionObject* probe = nullptr;
        Accept* accept = nullptr;
        float maxDistance = 0.0f;
        std::vector<ProbeContact> found;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<btCollisionObject*>(proxy->m_clientObject) != probe;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            const bool probeIsFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other =
                probeIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            const int index = probeIsFirst ? index1 : index0;
            const float distance = cp.getDistance();
            if (distance > maxDistance) return 0;
            const PhysicsId id = impl->colliderOf(other, index);
            if (id == kNoId || !(*accept)(impl->collider(id))) return 0;
            // Bullet's normal points from B to A; we want it from the other collider towards the probe.
            const btVector3 normal = probeIsFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            const btVector3 point = probeIsFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
            for (ProbeContact& c : found) {
                if (c.collider != id) continue;
                if (distance < c.distance) c = {id, normal, distance, point};
                return 0;
            }
            found.push_back({id, normal, distance, point});
            return 0;
        }
    };
    Callback cb;
    cb.impl = this;
    cb.probe = &probe;
    cb.accept = &accept;
    cb.maxDistance = maxDistance;
    cb.m_closestDistanceThreshold = maxDistance > 0 ? maxDistance : 0;
    world.contactTest(&probe, cb);
    return std::move(cb.found);
}

} // namespace engine::detail
