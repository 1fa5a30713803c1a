#include "engine/physics/detail/PhysicsScene.h"

#include "engine/core/Assert.h"
#include "engine/physics/detail/BulletScene.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

LayerMatrix allLayersTouch() {
    LayerMatrix m;
    m.fill(0xFFFFFFFFu);
    return m;
}

namespace {

// Solid pairs closer than this count as touching (the contact offset).
constexpr float kTouchDistance = 0.01f;
// Bodies slower than these (m/s, rad/s) for Bullet's deactivation time go to sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Impacts slower than this (m/s) do not bounce.
constexpr float kBounceThreshold = 2.0f;

// Combine rules ride in user index 3: friction in the low four bits, bounce in the next four.
int combineBits(std::uint8_t friction, std::uint8_t bounce) {
    return (friction & 15) | ((bounce & 15) << 4);
}

btScalar combine(btScalar x, btScalar y, int ruleX, int ruleY) {
    // Average < minimum < multiply < maximum: the stronger rule of the two applies.
    static constexpr int kPriority[4] = {0, 2, 1, 3};
    const int rule = kPriority[ruleX & 3] >= kPriority[ruleY & 3] ? ruleX & 3 : ruleY & 3;
    switch (rule) {
    case 1:
        return x * y;
    case 2:
        return std::min(x, y);
    case 3:
        return std::max(x, y);
    default:
        return (x + y) * 0.5f;
    }
}
btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min<btScalar>(
        combine(a->getFriction(), b->getFriction(), a->getUserIndex3() & 15, b->getUserIndex3() & 15), 10.0f);
}
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return combine(a->getRestitution(), b->getRestitution(), (a->getUserIndex3() >> 4) & 15,
                   (b->getUserIndex3() >> 4) & 15);
}

// Bullet scales velocity by (1 - d)^dt; we want max(0, 1 - drag * dt) per step.
float bulletDamping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    const float factor = std::max(0.0f, 1.0f - drag * dt);
    return std::clamp(1.0f - std::pow(factor, 1.0f / dt), 0.0f, 1.0f);
}

btVector3 axisFactor(std::uint8_t frozen) {
    return {(frozen & kAxisX) ? 0.0f : 1.0f, (frozen & kAxisY) ? 0.0f : 1.0f,
            (frozen & kAxisZ) ? 0.0f : 1.0f};
}

bool isIdentity(const PhysicsPose& p) {
    return glm::dot(p.position, p.position) < 1e-12f && std::abs(p.rotation.w) > 1.0f - 1e-6f;
}

// Shapes Bullet cannot move or use as a volume become hulls.
ShapeDesc effectiveShape(const ShapeDesc& s, bool trigger, bool onDynamicBody) {
    ShapeDesc out = s;
    if (out.kind == ShapeKind::TriangleMesh && (trigger || onDynamicBody)) out.kind = ShapeKind::ConvexMesh;
    return out;
}

template <typename T>
void eraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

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

// --- Impl -----------------------------------------------------------------------------------------------

PhysicsScene::Impl::Impl() {
    world.setGravity(toBt(gravity));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Only awake objects get new bounds each step; everything else is updated where it is moved.
    world.setForceUpdateAllAabbs(false);
    // Moved proxies find their new pairs in one tree-against-tree pass per step instead of one tree query
    // each as they move: with many bodies in motion that is the cheaper half of the broadphase.
    broadphase.m_deferedcollide = true;
    world.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
    gCalculateCombinedFrictionCallback = &combinedFriction;
    gCalculateCombinedRestitutionCallback = &combinedRestitution;
}

PhysicsScene::Impl::~Impl() {
    for (auto& c : colliders)
        if (c && c->object) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
        if (b) world.removeRigidBody(b->rigid.get());
}

BodyEntry* PhysicsScene::Impl::findBody(PhysicsId id) {
    return (id >= 1 && id <= bodies.size()) ? bodies[id - 1].get() : nullptr;
}
ColliderEntry* PhysicsScene::Impl::findCollider(PhysicsId id) {
    return (id >= 1 && id <= colliders.size()) ? colliders[id - 1].get() : nullptr;
}
const ColliderEntry* PhysicsScene::Impl::findCollider(PhysicsId id) const {
    return (id >= 1 && id <= colliders.size()) ? colliders[id - 1].get() : nullptr;
}
BodyEntry& PhysicsScene::Impl::body(PhysicsId id) {
    BodyEntry* b = findBody(id);
    GW_ASSERT(b, "PhysicsScene::body(): unknown body id");
    return *b;
}
const BodyEntry& PhysicsScene::Impl::body(PhysicsId id) const {
    return const_cast<Impl*>(this)->body(id);
}
ColliderEntry& PhysicsScene::Impl::collider(PhysicsId id) {
    ColliderEntry* c = findCollider(id);
    GW_ASSERT(c, "PhysicsScene::collider(): unknown collider id");
    return *c;
}
const ColliderEntry& PhysicsScene::Impl::collider(PhysicsId id) const {
    return const_cast<Impl*>(this)->collider(id);
}

PhysicsId PhysicsScene::Impl::colliderOf(const btCollisionObject* object, int childIndex) const {
    const auto kind = static_cast<EntryKind>(object->getUserIndex());
    const auto id = static_cast<PhysicsId>(object->getUserIndex2());
    if (kind == EntryKind::Collider) return id;
    if (kind != EntryKind::Body) return kNoId;
    const BodyEntry& b = body(id);
    if (b.solids.empty()) return kNoId;
    if (b.compound && childIndex >= 0 && static_cast<std::size_t>(childIndex) < b.solids.size())
        return b.solids[static_cast<std::size_t>(childIndex)];
    return b.solids.front();
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    return m_impl.solidPairAllowed(static_cast<btCollisionObject*>(proxy0->m_clientObject),
                                   static_cast<btCollisionObject*>(proxy1->m_clientObject));
}

bool PhysicsScene::Impl::solidPairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Side {
        bool dynamic = false, trigger = false, solid = false;
        PhysicsId body = kNoId;
        int layer = 0;
    };
    auto side = [this](const btCollisionObject* o) {
        Side s;
        const auto id = static_cast<PhysicsId>(o->getUserIndex2());
        switch (static_cast<EntryKind>(o->getUserIndex())) {
        case EntryKind::Body: {
            const BodyEntry& e = body(id);
            s.dynamic = e.desc.motion == BodyMotion::Dynamic;
            s.solid = !e.solids.empty();
            s.body = id;
            s.layer = e.desc.layer;
            break;
        }
        case EntryKind::Collider: {
            const ColliderEntry& e = collider(id);
            s.trigger = e.desc.isTrigger;
            s.solid = true;
            s.body = e.desc.body;
            s.layer = e.desc.layer;
            break;
        }
        case EntryKind::Probe:
            break;
        }
        return s;
    };
    const Side sa = side(a), sb = side(b);
    if (sa.trigger || sb.trigger || !sa.solid || !sb.solid) return false;
    if (sa.body != kNoId && sa.body == sb.body) return false;
    if (!sa.dynamic && !sb.dynamic) return false;
    return touch(sa.layer, sb.layer);
}

bool PhysicsScene::Impl::triggerPairAllowed(const ColliderEntry& a, const ColliderEntry& b) const {
    if (!a.desc.isTrigger && !b.desc.isTrigger) return false;
    if (a.id == b.id) return false;
    if (a.desc.body != kNoId && a.desc.body == b.desc.body) return false;
    if (a.isStatic() && b.isStatic()) return false;
    return touch(a.desc.layer, b.desc.layer);
}

bool PhysicsScene::Impl::passesQuery(const ColliderEntry& c, const QueryFilter& f) const {
    if (c.desc.layer < 0 || c.desc.layer > 31) return false;
    if (!((f.layerMask >> c.desc.layer) & 1u)) return false;
    return f.hitTriggers || !c.desc.isTrigger;
}

void PhysicsScene::Impl::applyMaterial(BodyEntry& b) {
    // One material per Bullet object: a body takes its first solid collider's.
    float friction = 0.6f, bounciness = 0.0f;
    int rules = 0;
    if (!b.solids.empty()) {
        const ColliderEntry& c = collider(b.solids.front());
        friction = c.desc.friction;
        bounciness = c.desc.bounciness;
        rules = combineBits(c.desc.frictionCombine, c.desc.bounceCombine);
    }
    b.rigid->setFriction(friction);
    b.rigid->setRestitution(bounciness);
    b.rigid->setUserIndex3(rules);
}

void PhysicsScene::Impl::configureBody(BodyEntry& b) {
    btRigidBody& r = *b.rigid;
    const BodyDesc& d = b.desc;
    int flags = r.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (d.motion == BodyMotion::Kinematic) {
        r.setMassProps(0, btVector3(0, 0, 0));
        // setMassProps marks a massless body static; a kinematic one must stay movable.
        r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.setLinearFactor(btVector3(1, 1, 1));
        r.setAngularFactor(btVector3(1, 1, 1));
        r.setCcdMotionThreshold(0);
        r.setCcdSweptSphereRadius(0);
    } else {
        r.setCollisionFlags(flags);
        const float mass = std::max(d.mass, 1e-7f);
        btVector3 inertia(0, 0, 0);
        if (b.solids.empty())
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else
            r.getCollisionShape()->calculateLocalInertia(mass, inertia);
        r.setMassProps(mass, inertia);
        r.setLinearFactor(axisFactor(d.freezePosition));
        r.setAngularFactor(axisFactor(d.freezeRotation));
        // The factors only filter what changes velocity; a frozen axis must also stop moving now.
        r.setLinearVelocity(r.getLinearVelocity() * r.getLinearFactor());
        r.setAngularVelocity(r.getAngularVelocity() * r.getAngularFactor());
        r.setDamping(bulletDamping(d.drag, lastDt), bulletDamping(d.angularDrag, lastDt));
        if (d.useGravity) {
            r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(toBt(gravity));
        } else {
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(btVector3(0, 0, 0));
        }
        r.setSleepingThresholds(kSleepLinear, kSleepAngular);
        if (d.continuous && !b.solids.empty()) {
            btVector3 mn, mx;
            r.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 half = (mx - mn) * 0.5f;
            const float smallest = std::max(std::min({half.x(), half.y(), half.z()}), 1e-3f);
            r.setCcdMotionThreshold(smallest * 0.5f);
            r.setCcdSweptSphereRadius(smallest * 0.9f);
        } else {
            r.setCcdMotionThreshold(0);
            r.setCcdSweptSphereRadius(0);
        }
    }
    r.updateInertiaTensor();
    applyMaterial(b);
}

void PhysicsScene::Impl::rebuildBodyShape(BodyEntry& b) {
    btRigidBody& r = *b.rigid;
    world.removeRigidBody(&r);
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &b.empty;
    if (b.solids.size() == 1 && isIdentity(collider(b.solids.front()).desc.pose)) {
        shape = collider(b.solids.front()).shape.shape.get();
    } else if (!b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(b.solids.size() > 4, static_cast<int>(b.solids.size()));
        for (PhysicsId id : b.solids) {
            ColliderEntry& c = collider(id);
            compound->addChildShape(toBt(c.desc.pose), c.shape.shape.get());
        }
        shape = compound.get();
    }
    r.setCollisionShape(shape);
    b.compound = std::move(compound);
    configureBody(b);
    world.addRigidBody(&r, -1, -1);
    r.activate(true);
}

void PhysicsScene::Impl::placeTriggers(const BodyEntry& b) {
    const btTransform& bodyWorld = b.rigid->getWorldTransform();
    for (PhysicsId id : b.triggers) {
        ColliderEntry& c = collider(id);
        c.object->setWorldTransform(bodyWorld * toBt(c.desc.pose));
        world.updateSingleAabb(c.object.get());
    }
}

const std::vector<btCollisionObject*>& PhysicsScene::Impl::aabbQuery(const btVector3& aabbMin,
                                                                     const btVector3& aabbMax) {
    // btDbvtBroadphase::aabbTest builds a fresh node stack per call; walk both trees with ours instead.
    struct Collect : btDbvt::ICollide {
        std::vector<btCollisionObject*>* out = nullptr;
        void Process(const btDbvtNode* leaf) override {
            out->push_back(
                static_cast<btCollisionObject*>(static_cast<btDbvtProxy*>(leaf->data)->m_clientObject));
        }
    } collect;
    queryFound.clear();
    collect.out = &queryFound;
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (btDbvt& tree : broadphase.m_sets)
        if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, bounds, queryStack, collect);
    return queryFound;
}

void PhysicsScene::Impl::wakeBodiesIn(const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3 pad(kTouchDistance, kTouchDistance, kTouchDistance);
    for (btCollisionObject* o : aabbQuery(aabbMin - pad, aabbMax + pad)) {
        if (static_cast<EntryKind>(o->getUserIndex()) != EntryKind::Body) continue;
        BodyEntry& b = body(static_cast<PhysicsId>(o->getUserIndex2()));
        if (b.desc.motion == BodyMotion::Dynamic) b.rigid->activate(true);
    }
}

void PhysicsScene::Impl::addObjectToWorld(ColliderEntry& c) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.shape.get());
    obj->setUserIndex(static_cast<int>(EntryKind::Collider));
    obj->setUserIndex2(static_cast<int>(c.id));
    int flags = (c.character || c.desc.body != kNoId) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                      : btCollisionObject::CF_STATIC_OBJECT;
    if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(c.desc.friction);
    obj->setRestitution(c.desc.bounciness);
    obj->setUserIndex3(combineBits(c.desc.frictionCombine, c.desc.bounceCombine));
    if (c.desc.body != kNoId)
        obj->setWorldTransform(body(c.desc.body).rigid->getWorldTransform() * toBt(c.desc.pose));
    else
        obj->setWorldTransform(toBt(c.desc.pose));
    world.addCollisionObject(obj.get(), -1, -1);
    // These never move by themselves; Bullet skips them unless something awake touches them.
    obj->forceActivationState(ISLAND_SLEEPING);
    c.object = std::move(obj);
}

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

// --- PhysicsScene -----------------------------------------------------------------------------------------

PhysicsScene::PhysicsScene() : m_impl(std::make_unique<Impl>()) {}
PhysicsScene::~PhysicsScene() = default;

Vector3 PhysicsScene::gravity() const {
    return m_impl->gravity;
}

void PhysicsScene::setGravity(Vector3 g) {
    m_impl->gravity = g;
    // Bullet hands world gravity to every body that does not opt out.
    m_impl->world.setGravity(toBt(g));
    for (auto& b : m_impl->bodies)
        if (b && b->desc.motion == BodyMotion::Dynamic && b->desc.useGravity) b->rigid->activate(true);
}

void PhysicsScene::setLayerMatrix(const LayerMatrix& matrix) {
    Impl& s = *m_impl;
    s.layers = matrix;
    // Existing Bullet pairs were let through by the old matrix; rebuild every proxy and wake everything.
    for (auto& c : s.colliders)
        if (c && c->object) s.world.refreshBroadphaseProxy(c->object.get());
    for (auto& b : s.bodies)
        if (b) {
            s.world.refreshBroadphaseProxy(b->rigid.get());
            if (b->desc.motion == BodyMotion::Dynamic) b->rigid->activate(true);
        }
}

const LayerMatrix& PhysicsScene::layerMatrix() const {
    return m_impl->layers;
}
bool PhysicsScene::layersTouch(int a, int b) const {
    return m_impl->touch(a, b);
}

PhysicsId PhysicsScene::addBody(const BodyDesc& desc) {
    Impl& s = *m_impl;
    auto e = std::make_unique<BodyEntry>();
    e->id = static_cast<PhysicsId>(s.bodies.size() + 1);
    e->desc = desc;
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, &e->empty);
    info.m_startWorldTransform = toBt(desc.pose);
    e->rigid = std::make_unique<btRigidBody>(info);
    e->rigid->setUserIndex(static_cast<int>(EntryKind::Body));
    e->rigid->setUserIndex2(static_cast<int>(e->id));
    s.configureBody(*e);
    const PhysicsId id = e->id;
    btRigidBody* rigid = e->rigid.get();
    // In the table first: adding to the world runs the pair filter, which looks the body up.
    s.bodies.push_back(std::move(e));
    ++s.liveBodies;
    s.world.addRigidBody(rigid, -1, -1);
    rigid->forceActivationState(ACTIVE_TAG);
    return id;
}

void PhysicsScene::removeBody(PhysicsId id) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    GW_ASSERT(b.solids.empty() && b.triggers.empty(),
              "PhysicsScene::removeBody(): the body still has colliders");
    s.world.removeRigidBody(b.rigid.get());
    eraseValue(s.movedBodies, id);
    s.bodies[id - 1].reset();
    --s.liveBodies;
}

void PhysicsScene::setBodyDesc(PhysicsId id, const BodyDesc& desc) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    const bool motionChanged = b.desc.motion != desc.motion;
    const bool layerChanged = b.desc.layer != desc.layer;
    const PhysicsPose pose = b.desc.pose;
    b.desc = desc;
    b.desc.pose = pose;
    if (motionChanged) {
        s.world.removeRigidBody(b.rigid.get());
        if (desc.motion == BodyMotion::Kinematic) {
            b.rigid->setLinearVelocity(btVector3(0, 0, 0));
            b.rigid->setAngularVelocity(btVector3(0, 0, 0));
        }
        s.configureBody(b);
        s.world.addRigidBody(b.rigid.get(), -1, -1);
    } else {
        s.configureBody(b);
        if (layerChanged) s.world.refreshBroadphaseProxy(b.rigid.get());
    }
    b.rigid->activate(true);
}

const BodyDesc& PhysicsScene::bodyDesc(PhysicsId id) const {
    return m_impl->body(id).desc;
}

PhysicsPose PhysicsScene::bodyPose(PhysicsId id) const {
    return fromBt(m_impl->body(id).rigid->getWorldTransform());
}

void PhysicsScene::setBodyPose(PhysicsId id, const PhysicsPose& pose) {
    Impl& s = *m_impl;
    BodyEntry& b = s.body(id);
    const btTransform t = toBt(pose);
    if (b.desc.motion == BodyMotion::Dynamic) {
        b.rigid->setCenterOfMassTransform(t);
    } else {
        // The interpolation pose is left behind so the next step sees the move as velocity.
        b.rigid->setWorldTransform(t);
    }
    b.desc.pose = pose;
    b.rigid->activate(true);
    s.world.updateSingleAabb(b.rigid.get());
    s.placeTriggers(b);
}

Vector3 PhysicsScene::velocity(PhysicsId id) const {
    return fromBt(m_impl->body(id).rigid->getLinearVelocity());
}

void PhysicsScene::setVelocity(PhysicsId id, Vector3 v) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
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
    r.activate(true);
}

void PhysicsScene::addForceAtPosition(PhysicsId id, Vector3 force, Vector3 worldPoint, ForceKind kind) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    btRigidBody& r = *b.rigid;
    const btVector3 f = toBt(force);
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

void PhysicsScene::sleep(PhysicsId id) {
    BodyEntry& b = m_impl->body(id);
    if (b.desc.motion != BodyMotion::Dynamic) return;
    b.rigid->setLinearVelocity(btVector3(0, 0, 0));
    b.rigid->setAngularVelocity(btVector3(0, 0, 0));
    b.rigid->forceActivationState(ISLAND_SLEEPING);
}

bool PhysicsScene::isSleeping(PhysicsId id) const {
    return m_impl->body(id).rigid->getActivationState() == ISLAND_SLEEPING;
}

const std::vector<PhysicsId>& PhysicsScene::movedBodies() const {
    return m_impl->movedBodies;
}

PhysicsId PhysicsScene::addCollider(const ColliderDesc& desc) {
    Impl& s = *m_impl;
    auto e = std::make_unique<ColliderEntry>();
    e->id = static_cast<PhysicsId>(s.colliders.size() + 1);
    e->desc = desc;
    BodyEntry* b = desc.body != kNoId ? &s.body(desc.body) : nullptr;
    const bool onDynamic = b && b->desc.motion == BodyMotion::Dynamic;
    e->shape = buildShape(effectiveShape(desc.shape, desc.isTrigger, onDynamic));
    const PhysicsId id = e->id;
    ColliderEntry& c = *e;
    s.colliders.push_back(std::move(e));
    ++s.liveColliders;
    if (b && !desc.isTrigger) {
        b->solids.push_back(id);
        s.rebuildBodyShape(*b);
    } else {
        if (b) b->triggers.push_back(id);
        s.addObjectToWorld(c);
        if (!b && !desc.isTrigger) {
            const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
            s.wakeBodiesIn(p->m_aabbMin, p->m_aabbMax);
        }
    }
    return id;
}

void PhysicsScene::removeCollider(PhysicsId id) {
    Impl& s = *m_impl;
    ColliderEntry& c = s.collider(id);
    s.triggerPairs.forget(id);
    s.contactPairs.forget(id);
    std::erase_if(s.triggerEvents, [id](const TriggerEvent& e) { return e.a == id || e.b == id; });
    std::erase_if(s.contactEvents, [id](const ContactEvent& e) { return e.a == id || e.b == id; });
    if (c.object) {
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
            const auto index = std::find(b.solids.begin(), b.solids.end(), id) - b.solids.begin();
            b.compound->updateChildTransform(static_cast<int>(index), toBt(pose), true);
            s.world.updateSingleAabb(b.rigid.get());
            b.rigid->activate(true);
        } else {
            s.rebuildBodyShape(b);
        }
        return;
    }
    if (c.desc.body != kNoId) {
        c.object->setWorldTransform(s.body(c.desc.body).rigid->getWorldTransform() * toBt(pose));
        s.world.updateSingleAabb(c.object.get());
        return;
    }
    const btBroadphaseProxy* p = c.object->getBroadphaseHandle();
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
    BuiltShape old = std::move(c.shape);
    c.shape = buildShape(effectiveShape(shape, c.desc.isTrigger, onDynamic));
    if (b && !c.desc.isTrigger) {
        s.rebuildBodyShape(*b);
        return;
    }
    s.world.removeCollisionObject(c.object.get());
    c.object->setCollisionShape(c.shape.shape.get());
    s.world.addCollisionObject(c.object.get(), -1, -1);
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
    setColliderPose(id, pose);
}

void PhysicsScene::setCharacterShape(PhysicsId id, float radius, float height) {
    ShapeDesc shape = m_impl->collider(id).desc.shape;
    if (shape.radius == radius && shape.height == height) return;
    shape.radius = radius;
    shape.height = height;
    setColliderShape(id, shape);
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

std::size_t PhysicsScene::bodyCount() const {
    return m_impl->liveBodies;
}
std::size_t PhysicsScene::colliderCount() const {
    return m_impl->liveColliders;
}

} // namespace engine::detail
