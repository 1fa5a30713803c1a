#include "game/mechanisms/CubeGenerator.h"

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
    // A cube still lying under the doors leaves no room for the next to drop clear: it would rest half in
    // the doors as they close. The request is dropped, as one during a cycle is; the cube below is there.
    if (outletBlocked()) return;
    startRoutine(Dispense());
}

namespace {

/// The closed doors' underside and top in the world, and the cube template's height.
struct Doorway {
    float underside = 0.0f, top = 0.0f, cubeHeight = 0.0f;
    engine::Vector3 reach{0.0f}; ///< Half the closed doors' footprint in the dispenser's own axes.
};

std::optional<Doorway> doorwayOf(const engine::GameObject* door, const engine::GameObject* original) {
    const auto* doorBox = door ? door->getComponent<engine::BoxCollider>() : nullptr;
    const auto* cubeBox = original ? original->getComponent<engine::BoxCollider>() : nullptr;
    if (!doorBox || !cubeBox) return std::nullopt;
    Doorway d;
    const float scale = door->transform().lossyScale().y;
    d.underside = door->transform().position().y + (doorBox->center.y - doorBox->size.y * 0.5f) * scale;
    d.top = d.underside + doorBox->size.y * scale;
    const engine::Vector3 cubeSize = glm::abs(cubeBox->size * original->transform().localScale());
    d.cubeHeight = std::max({cubeSize.x, cubeSize.y, cubeSize.z});
    // Both leaves, closed.
    d.reach = glm::abs(doorBox->size * door->transform().lossyScale()) * 0.5f +
              engine::Vector3(0.0f, 0.0f, std::abs(doorBox->center.z));
    return d;
}

} // namespace

engine::GameObject* CubeGenerator::cubeAcross(float low, float high) const {
    const std::optional<Doorway> d = doorwayOf(cgdoorl.get(), cubeTemplate.get());
    if (!d) return nullptr;
    const engine::Transform& t = transform();
    for (engine::GameObject* cube : engine::findGameObjectsWithTag("Box")) {
        const auto* r = cube->getComponent<engine::MeshRenderer>();
        if (!r) continue;
        const engine::Bounds b = r->bounds();
        if (b.min().y >= high || b.max().y < low) continue;
        const engine::Vector3 local = t.inverseTransformPoint(cube->transform().position());
        const float side = std::max(b.extents.x, b.extents.z);
        if (std::abs(local.x) < d->reach.x + side && std::abs(local.z) < d->reach.z + side) return cube;
    }
    return nullptr;
}

bool CubeGenerator::outletBlocked() const {
    const std::optional<Doorway> d = doorwayOf(cgdoorl.get(), cubeTemplate.get());
    return d && cubeAcross(d->underside - d->cubeHeight - kOutletMargin, d->underside);
}

engine::GameObject* CubeGenerator::cubeInDoorway() const {
    const std::optional<Doorway> d = doorwayOf(cgdoorl.get(), cubeTemplate.get());
    // A cube resting on the closed doors or just under them is clear of them.
    return d ? cubeAcross(d->underside + kDoorwayTolerance, d->top - kDoorwayTolerance) : nullptr;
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
        // A cube put under the outlet while the doors were open leaves the released one resting half
        // through them: they wait until it has dropped clear or been taken, rather than close into it.
        if (engine::GameObject* stuck = cubeInDoorway()) {
            if (auto* rb = stuck->getComponent<engine::RigidBody>()) rb->wakeUp();
            co_await engine::WaitFrame{};
            continue;
        }
        const float dt = engine::Time::deltaTime();
        timer -= 2.0f * dt;
        slideDoors(-dt);
        co_await engine::WaitFrame{};
    }
    if (engine::GameObject* l = cgdoorl.get()) l->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
    if (engine::GameObject* r = cgdoorr.get()) r->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
    if (engine::GameObject* original = cubeTemplate.get()) {
        engine::GameObject& cube =
            engine::instantiate(*original, transform().position(), engine::math::identity());
        cube.setName("Cube");
    }
    newcuberunning = false;
}

} // namespace game
