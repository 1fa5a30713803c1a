/*
 * Enters colliders into the scene's PhysicsWorld when they are enabled, takes them out when they
 * are disabled or destroyed, and describes each kind's geometry as a plain Shape value. A Shape is
 * built from the current fields at each call, so a field change shows up in the next one. Mesh
 * colliders may also get their mesh from a source function shared by all of them.
 */
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(Collider)
GW_DEFINE_TYPE(BoxCollider)
GW_DEFINE_TYPE(SphereCollider)
GW_DEFINE_TYPE(CapsuleCollider)
GW_DEFINE_TYPE(MeshCollider)

void Collider::reflect(TypeBuilder<Collider>& b) {
    b.field("isTrigger", &Collider::isTrigger).field("material", &Collider::material);
}

// Without this, the world could keep a pointer to a destroyed collider. A collider that was never
// enabled has no world.
Collider::~Collider() {
    if (m_world) m_world->remove(*this);
}

// Nothing in Collider sets `m_world`; that is left to PhysicsWorld, which is a friend.
void Collider::onEnable() {
    gameObject().scene().system<PhysicsWorld>().add(*this);
}

void Collider::onDisable() {
    if (m_world) m_world->remove(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    return m_world ? m_world->attachedBody(*this) : nullptr;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& b) {
    b.base<Collider>().field("center", &BoxCollider::center).field("size", &BoxCollider::size).above(0);
}

// Members that a box does not use keep their defaults, so two box shapes compare equal exactly
// when centre and size do.
Collider::Shape BoxCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& b) {
    b.base<Collider>()
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius)
        .above(0);
}

Collider::Shape SphereCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& b) {
    b.base<Collider>()
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .above(0)
        .field("height", &CapsuleCollider::height)
        .atLeast(0)
        .field("direction", &CapsuleCollider::direction)
        .range(0, 2);
}

Collider::Shape CapsuleCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

namespace {
// Built at first use, so it can be set during static initialisation too. It is empty until
// setMeshSource is called.
MeshCollider::MeshSource& meshSource() {
    static MeshCollider::MeshSource source;
    return source;
}
} // namespace

// The mesh is not a scene-file field: level meshes come from the object's MeshFilter through the source.
void MeshCollider::reflect(TypeBuilder<MeshCollider>& b) {
    b.base<Collider>().field("convex", &MeshCollider::convex);
}

// Replaces the source for all mesh colliders; an empty function removes it.
void MeshCollider::setMeshSource(MeshSource source) {
    meshSource() = std::move(source);
}

// A mesh set on the collider wins over the source; with neither, `mesh` stays null. The source is
// asked at each call and Shape compares meshes by pointer, so a source that made a new mesh each
// time would make an unchanged collider look changed.
Collider::Shape MeshCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::Mesh;
    s.convex = convex;
    if (sharedMesh)
        s.mesh = sharedMesh;
    else if (meshSource())
        s.mesh = meshSource()(gameObject());
    return s;
}

} // namespace engine
