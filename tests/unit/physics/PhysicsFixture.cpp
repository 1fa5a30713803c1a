/*
 * Builds small scenes from code for the physics tests and records what happens in them. The
 * helpers create an object, place it and then add colliders and bodies. Listener components write
 * a line per callback to a shared log and keep collisions and controller hits for closer checks,
 * while Driver components run test code in the fixed update. SetUp must run before the helpers,
 * since it prepares the scene and registers the component types.
 */
#include "PhysicsFixture.h"

#include "engine/scene/TypeBuilder.h"

using namespace engine;

namespace physics_test {

// A function-local static, built on first use and shared by all listeners and drivers; SetUp
// empties it between tests.
std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
}

GW_DEFINE_TYPE(Listener)
void Listener::reflect(TypeBuilder<Listener>& b) {
    b.field("label", &Listener::label);
}

void Listener::onTriggerEnter(Collider& other) {
    // Logged before onEnter runs, so lines caused by the callback's own actions follow this one.
    log().push_back(label + ":enter(" + other.name() + ")");
    if (onEnter) onEnter(other);
}
void Listener::onTriggerStay(Collider& other) {
    log().push_back(label + ":stay(" + other.name() + ")");
}
void Listener::onTriggerExit(Collider& other) {
    log().push_back(label + ":exit(" + other.name() + ")");
}
void Listener::onCollisionEnter(const Collision& collision) {
    log().push_back(label + ":collision(" + collision.gameObject->name() + ")");
    collisions.push_back(collision);
}
void Listener::onControllerColliderHit(const ControllerColliderHit& hit) {
    log().push_back(label + ":hit(" + hit.gameObject->name() + ")");
    hits.push_back(hit);
}

GW_DEFINE_TYPE(Driver)
void Driver::reflect(TypeBuilder<Driver>& b) {
    b.field("logSteps", &Driver::logSteps);
}
void Driver::fixedUpdate() {
    if (logSteps) log().push_back("step");
    if (each) each();
}

void PhysicsFixture::SetUp() {
    SceneFixture::SetUp();
    registerPhysicsTypes();
    // The settings are static and would otherwise carry over from one test to the next.
    Physics::resetSettings();
    log().clear();
}

void PhysicsFixture::TearDown() {
    SceneFixture::TearDown();
    Physics::resetSettings();
}

GameObject& PhysicsFixture::object(const std::string& name, Vector3 position, int layer) {
    GameObject& o = scene().createObject(name);
    o.transform().setPosition(position);
    o.setLayer(layer);
    return o;
}

GameObject& PhysicsFixture::staticBox(const std::string& name, Vector3 position, Vector3 size, bool trigger,
                                      int layer) {
    GameObject& o = object(name, position, layer);
    auto* c = o.addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
}

GameObject& PhysicsFixture::floor(int layer) {
    return staticBox("Floor", {0, -0.5f, 0}, {40, 1, 40}, false, layer);
}

GameObject& PhysicsFixture::cube(const std::string& name, Vector3 position, int layer) {
    GameObject& o = object(name, position, layer);
    o.addComponent<BoxCollider>();
    o.addComponent<RigidBody>();
    return o;
}

GameObject& PhysicsFixture::ball(const std::string& name, Vector3 position, float radius, int layer) {
    GameObject& o = object(name, position, layer);
    o.addComponent<SphereCollider>()->radius = radius;
    o.addComponent<RigidBody>();
    return o;
}

Listener& PhysicsFixture::listen(GameObject& o, const std::string& label) {
    auto* l = o.addComponent<Listener>();
    l->label = label;
    return *l;
}

// The function is kept and called during later frames, so locals it captures by reference must
// outlive those runs. Each call makes a separate object, so several drivers can act in one step.
Driver& PhysicsFixture::everyStep(std::function<void()> fn, bool logSteps) {
    GameObject& o = scene().createObject("Driver");
    auto* d = o.addComponent<Driver>();
    d->each = std::move(fn);
    d->logSteps = logSteps;
    return *d;
}

} // namespace physics_test
