#pragma once
// Small scenes built in code for the physics components, with a listener that records callbacks.
#include "SceneFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace physics_test {

/// The shared callback log: "label:enter(Other)", "label:collision(Other)", "label:hit(Other)", and a
/// "step" line before each physics step.
std::vector<std::string>& log();

/// Appends a line per callback it receives.
class Listener : public engine::Component {
    GW_REFLECT(Listener);
    std::string label = "?";
    std::vector<engine::Collision> collisions;
    std::vector<engine::ControllerColliderHit> hits;
    /// Called from onTriggerEnter, to act inside a callback.
    std::function<void(engine::Collider&)> onEnter;

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onControllerColliderHit(const engine::ControllerColliderHit& hit) override;
};

/// Runs a function in every fixed update (before the physics step), and logs "step" first when asked.
class Driver : public engine::Component {
    GW_REFLECT(Driver);
    bool logSteps = false;
    std::function<void()> each;

protected:
    void fixedUpdate() override;
};

class PhysicsFixture : public testing_support::SceneFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    engine::GameObject& object(const std::string& name, engine::Vector3 position, int layer = 0);
    /// A static box collider.
    engine::GameObject& staticBox(const std::string& name, engine::Vector3 position, engine::Vector3 size,
                                  bool trigger = false, int layer = 0);
    /// A 40 m floor whose top is at y = 0.
    engine::GameObject& floor(int layer = 0);
    /// A 1 m cube with a body.
    engine::GameObject& cube(const std::string& name, engine::Vector3 position, int layer = 0);
    engine::GameObject& ball(const std::string& name, engine::Vector3 position, float radius, int layer = 0);
    Listener& listen(engine::GameObject& o, const std::string& label);
    /// A Driver on a fresh object, calling `fn` each fixed update.
    Driver& everyStep(std::function<void()> fn, bool logSteps = false);
};

} // namespace physics_test
