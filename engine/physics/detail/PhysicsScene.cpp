/*
 * Builds and configures the Bullet objects behind the scene's bodies and colliders, and decides
 * which pairs of them may touch. Bullet only hands callbacks a raw object, so the entry kind, the
 * id and the packed material rules are read from its three user indices and resolved through the
 * id lookups. A change of a body's solids runs through rebuildBodyShape, which chooses the shape,
 * lets configureBody derive mass, damping and radii from it, and puts the body back into the
 * world. Solid pairs are filtered in the broadphase against the layer matrix, so a new matrix
 * means new proxies.
 */
#include "engine/physics/detail/PhysicsScene.h"

#include "engine/core/Assert.h"
#include "engine/physics/detail/BulletScene.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

// Each layer's row is a 32-bit mask; with all bits set no pair of layers is filtered out.
LayerMatrix allLayersTouch() {
    LayerMatrix m;
    m.fill(0xFFFFFFFFu);
    return m;
}

namespace {

// Bodies slower than these (m/s, rad/s) for Bullet's deactivation time go to sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Impacts slower than this (m/s) do not bounce.
constexpr float kBounceThreshold = 2.0f;
// Share of a deep overlap (past the solver's 4 cm split) pushed out per step. Bullet's own fifth left a
// cube dropped from hand height 5 to 10 cm inside the floor for five steps; the split push adds no speed.
constexpr float kDeepOverlapRecovery = 0.4f;

// Example: rule 1 (multiply, priority 2) meets rule 2 (minimum, priority 1), so multiply wins and
// 0.5 with 0.4 gives 0.2. The result does not depend on the order of the two objects.
btScalar combine(btScalar x, btScalar y, int ruleX, int ruleY) {
    // Average < minimum < multiply < maximum: the stronger rule of the two applies.
    static constexpr int kPriority[4] = {0, 2, 1, 3};
    // The mask keeps the index inside the four-entry table whatever bits the object carries.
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
// The friction rule sits in the low four bits of user index 3. The cap of 10 bounds what multiply
// or maximum can produce from large coefficients.
btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min<btScalar>(
        combine(a->getFriction(), b->getFriction(), a->getUserIndex3() & 15, b->getUserIndex3() & 15), 10.0f);
}
// The bounce rule sits in the next four bits, above the friction rule.
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return combine(a->getRestitution(), b->getRestitution(), (a->getUserIndex3() >> 4) & 15,
                   (b->getUserIndex3() >> 4) & 15);
}

// Bullet scales velocity by (1 - d)^dt; we want max(0, 1 - drag * dt) per step.
float bulletDamping(float drag, float dt) {
    // Example: drag 1 at dt 0.02 gives factor 0.98 and returns 1 - 0.98^50, about 0.636; Bullet
    // then raises 0.364 to the power 0.02 and is back at 0.98. Once drag * dt reaches 1 the factor
    // is 0 and the result 1, a full stop. A zero dt must leave early because of the division
    // below.
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    const float factor = std::max(0.0f, 1.0f - drag * dt);
    return std::clamp(1.0f - std::pow(factor, 1.0f / dt), 0.0f, 1.0f);
}

// Bullet multiplies velocity changes by this vector, so 0 locks an axis and 1 leaves it free.
btVector3 axisFactor(std::uint8_t frozen) {
    return {(frozen & kAxisX) ? 0.0f : 1.0f, (frozen & kAxisY) ? 0.0f : 1.0f,
            (frozen & kAxisZ) ? 0.0f : 1.0f};
}

// The absolute value is needed because q and -q are the same rotation. The position test is on the
// squared length, so offsets below 1e-6 count as none.
bool isIdentity(const PhysicsPose& p) {
    return glm::dot(p.position, p.position) < 1e-12f && std::abs(p.rotation.w) > 1.0f - 1e-6f;
}

} // namespace

// --- Impl -----------------------------------------------------------------------------------------------

PhysicsScene::Impl::Impl() {
    world.setGravity(toBt(gravity));
    // The filter has to be in place before the first object is added, since it replaces Bullet's
    // own group and mask test for new pairs.
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Only awake objects get new bounds each step; everything else is updated where it is moved.
    world.setForceUpdateAllAabbs(false);
    // Moved proxies find their new pairs in one tree-against-tree pass per step instead of one tree query
    // each as they move: with many bodies in motion that is the cheaper half of the broadphase.
    broadphase.m_deferedcollide = true;
    world.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
    world.getSolverInfo().m_erp2 = kDeepOverlapRecovery;
    // Both callbacks are globals in Bullet, shared by every world in the process, so they may use
    // nothing but the two objects passed in.
    gCalculateCombinedFrictionCallback = &combinedFriction;
    gCalculateCombinedRestitutionCallback = &combinedRestitution;
}

// The world keeps raw pointers, so each object is taken out before its entry is destroyed. Slots
// can be empty, and a collider need not have an object of its own.
PhysicsScene::Impl::~Impl() {
    for (auto& c : colliders)
        if (c && c->object) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
        if (b) world.removeRigidBody(b->rigid.get());
}

// An id is its slot index plus one: id 1 is bodies[0], and id 0 finds nothing. An emptied slot
// also returns null.
BodyEntry* PhysicsScene::Impl::findBody(PhysicsId id) {
    return (id >= 1 && id <= bodies.size()) ? bodies[id - 1].get() : nullptr;
}
ColliderEntry* PhysicsScene::Impl::findCollider(PhysicsId id) {
    return (id >= 1 && id <= colliders.size()) ? colliders[id - 1].get() : nullptr;
}
const ColliderEntry* PhysicsScene::Impl::findCollider(PhysicsId id) const {
    return (id >= 1 && id <= colliders.size()) ? colliders[id - 1].get() : nullptr;
}
// For ids that must exist; findBody is the lookup for ids that may be gone.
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

// Maps a Bullet hit back to the collider that was struck. Probes and bodies without solids give
// kNoId.
PhysicsId PhysicsScene::Impl::colliderOf(const btCollisionObject* object, int childIndex) const {
    const auto kind = static_cast<EntryKind>(object->getUserIndex());
    const auto id = static_cast<PhysicsId>(object->getUserIndex2());
    if (kind == EntryKind::Collider) return id;
    if (kind != EntryKind::Body) return kNoId;
    const BodyEntry& b = body(id);
    if (b.solids.empty()) return kNoId;
    // Compound children are added in the order of solids, so the child index is also the index
    // into solids. Without a compound the index may be a triangle of a mesh shape, or -1, and the
    // body's single solid is the answer.
    if (b.compound && childIndex >= 0 && static_cast<std::size_t>(childIndex) < b.solids.size())
        return b.solids[static_cast<std::size_t>(childIndex)];
    return b.solids.front();
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    return m_impl.solidPairAllowed(static_cast<btCollisionObject*>(proxy0->m_clientObject),
                                   static_cast<btCollisionObject*>(proxy1->m_clientObject));
}

// Runs inside the broadphase for each candidate pair, so it must depend only on the entries and
// the layer matrix. Anything it reads that later changes does not affect pairs already let through
// until their proxies are refreshed.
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
        // A probe keeps solid false, so it is rejected below and never forms a pair in the world.
        case EntryKind::Probe:
            break;
        }
        return s;
    };
    const Side sa = side(a), sb = side(b);
    // Triggers get no Bullet pair at all; triggerPairAllowed holds the rules for them.
    if (sa.trigger || sb.trigger || !sa.solid || !sb.solid) return false;
    // Two colliders of one body never touch each other. The kNoId check is needed so that
    // unattached colliders do not count as sharing a body.
    if (sa.body != kNoId && sa.body == sb.body) return false;
    // Without a dynamic side there is nothing for the solver to push, which rules out kinematic
    // against static and kinematic against kinematic.
    if (!sa.dynamic && !sb.dynamic) return false;
    return touch(sa.layer, sb.layer);
}

// One trigger is enough, and two triggers may also pair. Unlike solidPairAllowed it asks for no
// dynamic body, only that the two are not both static.
bool PhysicsScene::Impl::triggerPairAllowed(const ColliderEntry& a, const ColliderEntry& b) const {
    if (!a.desc.isTrigger && !b.desc.isTrigger) return false;
    if (a.id == b.id) return false;
    if (a.desc.body != kNoId && a.desc.body == b.desc.body) return false;
    if (a.isStatic() && b.isStatic()) return false;
    return touch(a.desc.layer, b.desc.layer);
}

bool PhysicsScene::Impl::passesQuery(const ColliderEntry& c, const QueryFilter& f) const {
    // The range check comes first because the shift below is only meaningful for layers 0 to 31.
    if (c.desc.layer < 0 || c.desc.layer > 31) return false;
    if (!((f.layerMask >> c.desc.layer) & 1u)) return false;
    return f.hitTriggers || !c.desc.isTrigger;
}

void PhysicsScene::Impl::applyMaterial(BodyEntry& b) {
    // One material per Bullet object: a body takes its first solid collider's.
    float friction = 0.6f, bounciness = 0.0f;
    // Rule bits of 0 mean average for both friction and bounce, which is what a body without
    // solids keeps.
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

// Reads the body's current collision shape for inertia and radii, so the shape must be set first.
// Safe to repeat: each branch sets again what the other one may have left behind.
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
        // A body without solids has no shape to take inertia from, yet needs a nonzero one to turn
        // under torque: 10 kg gives 1 on each axis.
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
        // The converted damping is exact only for the step length it was computed with, so it goes
        // stale when lastDt changes.
        r.setDamping(bulletDamping(d.drag, lastDt), bulletDamping(d.angularDrag, lastDt));
        if (d.useGravity) {
            r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(toBt(gravity));
        } else {
            // The flag makes Bullet skip this body when it hands out world gravity, but does not
            // clear what was set before, hence the explicit zero.
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(btVector3(0, 0, 0));
        }
        r.setSleepingThresholds(kSleepLinear, kSleepAngular);
        btVector3 mn(0, 0, 0), mx(0, 0, 0);
        if (!b.solids.empty()) r.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 half = (mx - mn) * 0.5f;
        // Half the thinnest side of the shape's box, with a floor of 1e-3. A box of 1 x 0.2 x 2
        // gives 0.1.
        const float smallest = std::max(std::min({half.x(), half.y(), half.z()}), 1e-3f);
        b.innerRadius = b.solids.empty() ? 0.0f : smallest;
        const btCollisionShape* shape = r.getCollisionShape();
        if (b.solids.empty()) {
            b.outerRadius = 0.0f;
        } else if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            // Turning moves no point of a sphere outwards; its box's corners would say it does.
            b.outerRadius = static_cast<const btSphereShape*>(shape)->getRadius();
            b.innerRadius = b.outerRadius;
        } else {
            btVector3 centre;
            btScalar radius = 0;
            shape->getBoundingSphere(centre, radius);
            // Bounds how far any point lies from the body's origin however it turns: a sphere of
            // radius 1 centred 0.5 off the origin gives 1.5.
            b.outerRadius = centre.length() + radius;
        }
        if (d.continuous && !b.solids.empty()) {
            // With smallest 0.1, the swept test starts once a step moves the body more than 0.05,
            // using a sphere of 0.09 that stays within the thinnest half extent.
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

// The body leaves the world while its shape changes, because its proxy and cached contacts belong
// to the old one. Re-adding it makes the broadphase look for pairs again under the current solids.
void PhysicsScene::Impl::rebuildBodyShape(BodyEntry& b) {
    btRigidBody& r = *b.rigid;
    world.removeRigidBody(&r);
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &b.empty;
    // A lone collider at the body's origin can use its shape directly; any offset or rotation
    // needs a compound to carry the pose.
    if (b.solids.size() == 1 && isIdentity(collider(b.solids.front()).desc.pose)) {
        shape = collider(b.solids.front()).shape.shape.get();
    } else if (!b.solids.empty()) {
        // The child tree is only built for more than four children. The compound borrows the child
        // shapes, which stay owned by their collider entries.
        compound = std::make_unique<btCompoundShape>(b.solids.size() > 4, static_cast<int>(b.solids.size()));
        for (PhysicsId id : b.solids) {
            ColliderEntry& c = collider(id);
            compound->addChildShape(toBt(c.desc.pose), c.shape.shape.get());
        }
        shape = compound.get();
    }
    r.setCollisionShape(shape);
    // The old compound is destroyed here, so this must come after the body has been given its new
    // shape.
    b.compound = std::move(compound);
    configureBody(b);
    // Group and mask are all ones because pair filtering is left to the overlap filter.
    world.addRigidBody(&r, -1, -1);
    r.activate(true);
}

// Attached triggers are separate objects that do not follow the body by themselves. Their bounds
// are refreshed by hand because the world only updates those of awake objects.
void PhysicsScene::Impl::placeTriggers(const BodyEntry& b) {
    const btTransform& bodyWorld = b.rigid->getWorldTransform();
    for (PhysicsId id : b.triggers) {
        ColliderEntry& c = collider(id);
        c.object->setWorldTransform(bodyWorld * toBt(c.desc.pose));
        world.updateSingleAabb(c.object.get());
    }
}

// Returns a buffer shared by all calls: the next query clears it, so a caller must be done with
// the list before asking again. Tree bounds can be looser than the objects, so the results are
// candidates, not confirmed overlaps.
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

// Sleeping bodies do not notice a change around them. The padding also catches those resting
// within kTouchDistance of the box without overlapping it.
void PhysicsScene::Impl::wakeBodiesIn(const btVector3& aabbMin, const btVector3& aabbMax) {
    const btVector3 pad(kTouchDistance, kTouchDistance, kTouchDistance);
    for (btCollisionObject* o : aabbQuery(aabbMin - pad, aabbMax + pad)) {
        if (static_cast<EntryKind>(o->getUserIndex()) != EntryKind::Body) continue;
        BodyEntry& b = body(static_cast<PhysicsId>(o->getUserIndex2()));
        if (b.desc.motion == BodyMotion::Dynamic) b.rigid->activate(true);
    }
}

// The entry must already be reachable by its id, and the user indices set before the object is
// added, because the overlap filter finds the entry through them.
void PhysicsScene::Impl::addObjectToWorld(ColliderEntry& c) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape.shape.get());
    obj->setUserIndex(static_cast<int>(EntryKind::Collider));
    obj->setUserIndex2(static_cast<int>(c.id));
    // Characters and colliders attached to a body get moved, so they are kinematic; the rest are
    // static.
    int flags = (c.character || c.desc.body != kNoId) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                      : btCollisionObject::CF_STATIC_OBJECT;
    if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(c.desc.friction);
    obj->setRestitution(c.desc.bounciness);
    obj->setUserIndex3(combineBits(c.desc.frictionCombine, c.desc.bounceCombine));
    // An attached collider's pose is relative to its body, an unattached one's is already in world
    // space.
    if (c.desc.body != kNoId)
        obj->setWorldTransform(body(c.desc.body).rigid->getWorldTransform() * toBt(c.desc.pose));
    else
        obj->setWorldTransform(toBt(c.desc.pose));
    world.addCollisionObject(obj.get(), -1, -1);
    // These never move by themselves; Bullet skips them unless something awake touches them.
    obj->forceActivationState(ISLAND_SLEEPING);
    c.object = std::move(obj);
}

// --- PhysicsScene -----------------------------------------------------------------------------------------

PhysicsScene::PhysicsScene() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs it to delete.
PhysicsScene::~PhysicsScene() = default;

Vector3 PhysicsScene::gravity() const {
    return m_impl->gravity;
}

void PhysicsScene::setGravity(Vector3 g) {
    // Kept beside Bullet's copy because configureBody hands it to bodies set up later.
    m_impl->gravity = g;
    // Bullet hands world gravity to every body that does not opt out.
    m_impl->world.setGravity(toBt(g));
    for (auto& b : m_impl->bodies)
        if (b && b->desc.motion == BodyMotion::Dynamic && b->desc.useGravity) b->rigid->activate(true);
}

void PhysicsScene::setLayerMatrix(const LayerMatrix& matrix) {
    Impl& s = *m_impl;
    // Must be stored before the refresh below, since the filter reads it when the new pairs are
    // formed.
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

// Counted separately because the entry list can contain empty slots.
std::size_t PhysicsScene::bodyCount() const {
    return m_impl->liveBodies;
}
std::size_t PhysicsScene::colliderCount() const {
    return m_impl->liveColliders;
}

} // namespace engine::detail
