/*
 * Runs the dispensing cycle as a coroutine spread over many frames. start() looks up the doors and
 * requests the first cycle; later requests come in through NewCube(), and newcuberunning keeps a
 * second Dispense() from moving the same doors. The next cube is made at the end of a cycle, so
 * what one cycle releases was loaded by the one before.
 */
#include "game/mechanisms/CubeGenerator.h"

#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(CubeGenerator)
void CubeGenerator::reflect(engine::TypeBuilder<CubeGenerator>& b) {
    b.field("cubeTemplate", &CubeGenerator::cubeTemplate)
        .field("cgdoorl", &CubeGenerator::cgdoorl)
        .field("cgdoorr", &CubeGenerator::cgdoorr)
        .field("newcuberunning", &CubeGenerator::newcuberunning)
        .method("NewCube", &CubeGenerator::NewCube);
}

void CubeGenerator::start() {
    // These lookups replace whatever the scene stored in the two handles. A missing child leaves a
    // null handle, which the door steps skip, so the cycle still runs.
    engine::Transform* left = transform().find("CGDoorL");
    engine::Transform* right = transform().find("CGDoorR");
    cgdoorl = left ? &left->gameObject() : nullptr;
    cgdoorr = right ? &right->gameObject() : nullptr;
    m_faults.requireAssigned(gameObject(), "CubeGenerator",
                             {{"CGDoorL child", static_cast<bool>(cgdoorl)},
                              {"CGDoorR child", static_cast<bool>(cgdoorr)},
                              {"cubeTemplate", static_cast<bool>(cubeTemplate)}});
    NewCube();
}

void CubeGenerator::NewCube() {
    if (newcuberunning) return;
    startRoutine(Dispense());
}

void CubeGenerator::slideDoors(float dz) {
    // Every door step writes a whole local position: the doors move on their local z alone.
    if (engine::GameObject* l = cgdoorl.get())
        l->transform().setLocalPosition({0.0f, 0.0f, l->transform().localPosition().z + dz});
    if (engine::GameObject* r = cgdoorr.get())
        r->transform().setLocalPosition({0.0f, 0.0f, r->transform().localPosition().z - dz});
}

// A sleeping body is left out of the simulation, so a cube at rest could hang in place after its
// support has moved away.
void CubeGenerator::wakeCubes() {
    for (engine::GameObject* o : gameObject().scene().findGameObjectsWithTag("Box")) {
        if (engine::RigidBody* rb = o->getComponent<engine::RigidBody>())
            rb->wakeUp();
        else
            m_faults.reportMissingComponent(*o, "Box", "RigidBody");
    }
}

engine::Routine CubeGenerator::Dispense() {
    newcuberunning = true;
    float timer = 0.0f;
    // The timer runs at twice the door speed, so the doors travel about 0.5. With dt = 0.125 it
    // reads 0.25, 0.5, 0.75, 1.0: four steps of 0.125, with cubes woken from the third.
    while (timer < 1.0f) {
        const float dt = engine::Time::deltaTime();
        timer += 2.0f * dt;
        slideDoors(dt);
        // Cubes resting anywhere are woken, so the held one drops out as the doors part.
        if (timer > 0.5f) wakeCubes();
        co_await engine::WaitFrame{};
    }
    co_await engine::WaitSeconds{kOpenTime};
    timer = 1.0f;
    while (timer > 0.0f) {
        const float dt = engine::Time::deltaTime();
        timer -= 2.0f * dt;
        slideDoors(-dt);
        co_await engine::WaitFrame{};
    }
    // Opening and closing add up different frame times, so their sums need not cancel; writing
    // zero keeps a remainder from building up over cycles.
    if (engine::GameObject* l = cgdoorl.get()) l->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
    if (engine::GameObject* r = cgdoorr.get()) r->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
    if (engine::GameObject* original = cubeTemplate.get()) {
        engine::GameObject& cube = engine::instantiate(*original, transform().position(), engine::math::identity());
        cube.setName("Cube");
    }
    // Cleared with or without a template, so that later requests are still accepted.
    newcuberunning = false;
}

} // namespace game
