/*
 * Puts back a player who falls into the volume and cubes that leave the level. The start step
 * builds a bounding box of the fixed geometry and records where each placed cube stood. Every
 * frame then tests the cubes against that box, while the trigger catches whatever enters the
 * volume. Both paths skip clones and the held cube and end in returnCube, which matches by
 * instance id: a recorded cube goes home, an unrecorded one is destroyed and a dispenser cycle
 * requested.
 */
#include "game/mechanisms/PlayerDestroyer.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/CubeGenerator.h"
#include "game/mechanisms/NewCubeTrigger.h"
#include "game/player/Player.h"

#include <string>

namespace game {

GW_DEFINE_TYPE(PlayerDestroyer)
void PlayerDestroyer::reflect(engine::TypeBuilder<PlayerDestroyer>&) {}

namespace {

bool isClone(const engine::GameObject& o) {
    return o.name().find("CloneTarnick") != std::string::npos;
}

} // namespace

void PlayerDestroyer::start() {
    // The level's extent is its fixed geometry: solid colliders without a body, as drawn.
    for (const engine::Collider* c : engine::findObjectsOfType<engine::Collider>()) {
        if (c->isTrigger || c->attachedRigidbody()) continue;
        const auto* renderer = c->gameObject().getComponent<engine::MeshRenderer>();
        if (!renderer) continue;
        const engine::Bounds b = renderer->bounds();
        // The first box is taken whole: merging it with the initial zeros would stretch the bounds
        // to the world origin.
        m_min = m_bounded ? glm::min(m_min, b.min()) : b.min();
        m_max = m_bounded ? glm::max(m_max, b.max()) : b.max();
        m_bounded = true;
    }
    // Geometry from y = 0 to 10 gives limits of -2 and 12, so a cube at y = -2.5 counts as gone.
    m_min -= engine::Vector3(kBoundsMargin);
    m_max += engine::Vector3(kBoundsMargin);
    for (engine::GameObject* cube : engine::findGameObjectsWithTag("Box"))
        if (!isClone(*cube))
            m_homes.push_back(
                {cube->instanceId(), cube->transform().position(), cube->transform().rotation()});
}

void PlayerDestroyer::update() {
    // With no geometry found the limits are only the margin around the origin, and every cube
    // beyond it would be sent back.
    if (!m_bounded) return;
    for (engine::GameObject* cube : engine::findGameObjectsWithTag("Box")) {
        const engine::Vector3 p = cube->transform().position();
        const bool inside =
            glm::all(glm::greaterThanEqual(p, m_min)) && glm::all(glm::lessThanEqual(p, m_max));
        if (!inside && !isClone(*cube) && !held(*cube)) returnCube(*cube);
    }
}

void PlayerDestroyer::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (o.compareTag("Box")) {
        // Below every drop of a level: a cube in here can never be fetched.
        if (!isClone(o) && !held(o)) returnCube(o);
        return;
    }
    if (!o.compareTag("Player")) return;
    Player* player = o.getComponent<Player>();
    if (!player) {
        m_faults.reportMissingComponent(o, "Player", "Player");
        return;
    }
    o.transform().setWorldPose(player->startpos, player->startrot);
    o.setLayer(0);
}

bool PlayerDestroyer::held(const engine::GameObject& cube) const {
    const engine::GameObject* playerObject = engine::findWithTag("Player");
    const Player* player = playerObject ? playerObject->getComponent<Player>() : nullptr;
    // Without a player or its component nothing counts as held.
    return player && player->objectgrabbed.get() == &cube;
}

void PlayerDestroyer::returnCube(engine::GameObject& cube) {
    for (const Home& home : m_homes) {
        if (home.id != cube.instanceId()) continue;
        // Off a lift it may have been riding.
        if (cube.transform().parent()) cube.transform().setParent(nullptr, true);
        // Homes are world poses, recorded before any lift could carry the cube.
        cube.transform().setWorldPose(home.position, home.rotation);
        cube.setLayer(kCubeLayer);
        if (auto* body = cube.getComponent<engine::RigidBody>()) {
            // Otherwise the cube would arrive home still moving at the speed of its fall.
            body->setVelocity(engine::Vector3(0.0f));
            body->setAngularVelocity(engine::Vector3(0.0f));
            body->wakeUp();
        }
        return;
    }
    // Made by the dispenser: a fresh one comes from there, as from the removal volume.
    engine::destroy(cube);
    if (CubeGenerator* g = findDispenser(gameObject(), m_faults)) g->NewCube();
}

} // namespace game
