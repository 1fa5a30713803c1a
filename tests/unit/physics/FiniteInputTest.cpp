// NaN and infinities handed to the physics API are refused with an assertion and change nothing: a single
// bad value would otherwise spread through every body it touches.
#include "PhysicsFixture.h"

#include "engine/core/Assert.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace engine;

namespace physics_test {
namespace {

// The assert handler is a plain function and cannot carry state, so the messages go to this shared
// list. It outlives each test, and therefore users clear it before the part they want to check.
std::vector<std::string>& refusals() {
    static std::vector<std::string> messages;
    return messages;
}

// Records the message and returns, so the code that asserted runs on and the test can see how it
// handles the refused value. The text is copied into a string.
void recordAssert(const char* message, const char*, int) {
    refusals().push_back(message);
}

bool finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// References into the current scene. They are made anew for each case and value, because the scene
// is unloaded in between.
struct Subjects {
    RigidBody& body;
    CharacterController& controller;
};

// One call with one bad number. The message is compared as a whole, so rewording an assertion in
// the engine means changing it here as well.
struct Case {
    const char* message;
    std::function<void(Subjects&, float bad)> call;
};

// Each case spoils a single component and keeps the other arguments finite, so a check that is
// missing for one argument cannot hide behind another. That is why some messages appear twice.
// Calls that return something also check the answer given on refusal: no flags, no hit, an empty
// list or an empty mesh.
const Case kCases[] = {
    {"RigidBody::setVelocity(): the velocity is not finite",
     [](Subjects& s, float x) {
         s.body.setVelocity({x, 0, 0});
     }},
    {"RigidBody::setAngularVelocity(): the angular velocity is not finite",
     [](Subjects& s, float x) {
         s.body.setAngularVelocity({0, x, 0});
     }},
    {"RigidBody::addForce(): the force is not finite",
     [](Subjects& s, float x) {
         s.body.addForce({0, 0, x}, ForceMode::Impulse);
     }},
    {"RigidBody::addRelativeForce(): the force is not finite",
     [](Subjects& s, float x) {
         s.body.addRelativeForce({x, 1, 0});
     }},
    {"RigidBody::addForceAtPosition(): the force or the position is not finite",
     [](Subjects& s, float x) {
         s.body.addForceAtPosition({x, 0, 0}, {0, 1, 0});
     }},
    {"RigidBody::addForceAtPosition(): the force or the position is not finite",
     [](Subjects& s, float x) {
         // Here the force is finite and only the position is bad, the reverse of the case above.
         s.body.addForceAtPosition({1, 0, 0}, {0, x, 0}, ForceMode::Impulse);
     }},
    {"RigidBody::addTorque(): the torque is not finite",
     [](Subjects& s, float x) {
         s.body.addTorque({0, x, 0});
     }},
    {"RigidBody::addRelativeTorque(): the torque is not finite",
     [](Subjects& s, float x) {
         s.body.addRelativeTorque({x, 0, 0}, ForceMode::VelocityChange);
     }},
    {"RigidBody::movePosition(): the position is not finite",
     [](Subjects& s, float x) {
         s.body.movePosition({0, x, 0});
     }},
    {"RigidBody::moveRotation(): the rotation is not finite",
     [](Subjects& s, float x) { s.body.moveRotation(Quaternion(1, x, 0, 0)); }},
    {"CharacterController::move(): the motion is not finite",
     [](Subjects& s, float x) {
         EXPECT_EQ(s.controller.move({0, 0, x}), CollisionFlags::None);
     }},
    {"Physics::setGravity(): the gravity is not finite",
     [](Subjects&, float x) {
         Physics::setGravity({0, x, 0});
     }},
    {"Physics::raycast(): the origin, direction or distance is not finite",
     [](Subjects&, float x) {
         EXPECT_FALSE(Physics::raycast({0, 5, x}, {0, -1, 0}));
     }},
    {"Physics::raycast(): the origin, direction or distance is not finite",
     [](Subjects&, float x) {
         RaycastHit hit;
         EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, x, 0}, hit));
     }},
    {"Physics::raycastAll(): the origin, direction or distance is not finite",
     [](Subjects&, float x) {
         EXPECT_TRUE(Physics::raycastAll({x, 5, 0}, {0, -1, 0}).empty());
     }},
    {"Physics::sphereCast(): the origin, radius, direction or distance is not finite",
     [](Subjects&, float x) {
         RaycastHit hit;
         EXPECT_FALSE(Physics::sphereCast({0, 5, 0}, x, {0, -1, 0}, hit));
     }},
    {"Physics::overlapSphere(): the centre or radius is not finite",
     [](Subjects&, float x) {
         EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, x).empty());
     }},
    {"Physics::overlapSphere(): the centre or radius is not finite",
     [](Subjects&, float x) {
         // A radius of 50 would reach the cube, the walker and the floor, so an empty result has
         // to come from the refusal and not from a miss.
         EXPECT_TRUE(Physics::overlapSphere({0, x, 0}, 50.0f).empty());
     }},
    {"CollisionMesh::fromTriangles(): a position is not finite",
     [](Subjects&, float x) {
         // A refused mesh comes back as an object with no triangles, not as null, and the result
         // is used directly. One bad vertex out of three is enough to refuse it.
         EXPECT_EQ(
             CollisionMesh::fromTriangles({{0, 0, 0}, {1, 0, 0}, {0, x, 1}}, {0, 1, 2})->triangleCount(), 0u);
     }},
};

class FiniteInput : public PhysicsFixture {
protected:
    void SetUp() override {
        // The recording handler goes in after the base setup and comes out before the base
        // teardown, so assertions raised by either still reach the previous handler.
        PhysicsFixture::SetUp();
        refusals().clear();
        m_previous = setAssertHandler(&recordAssert);
    }
    void TearDown() override {
        setAssertHandler(m_previous);
        PhysicsFixture::TearDown();
    }
    // The handler that was active before this test, as returned by setAssertHandler, kept so that
    // TearDown can put it back.
    AssertHandler m_previous = nullptr;
};

TEST_F(FiniteInput, EveryEntryPointRefusesNanAndInfinitiesAndTheWorldStaysFinite) {
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (const Case& c : kCases) {
        for (float bad : kBad) {
            SCOPED_TRACE(std::string(c.message) + " with " + std::to_string(bad));
            // Everything is rebuilt for each value, so a bad number that did get through cannot
            // spoil the following cases. The settings are reset too, since one case goes for the
            // global gravity.
            SceneManager::instance().unloadAll();
            SceneManager::instance().createScene("Test");
            Physics::resetSettings();
            floor();
            GameObject& cube = this->cube("Cube", {0, 2, 0});
            GameObject& walker = object("Walker", {4, 1.1f, 0});
            walker.addComponent<CharacterController>()->height = 2.0f;
            Subjects s{*cube.getComponent<RigidBody>(), *walker.getComponent<CharacterController>()};
            // Gives the cube a sideways speed. A refusal that wrongly zeroed the velocity would
            // then show, which it might not on a body at rest.
            s.body.setVelocity({1, 0, 0});
            runFrames(2);
            const Vector3 velocity = s.body.velocity();
            const Vector3 position = cube.transform().position();
            const Quaternion rotation = cube.transform().rotation();
            const Vector3 walkerAt = walker.transform().position();

            // Drops whatever was recorded while building the scene, so the next check sees the
            // messages of this one call.
            refusals().clear();
            c.call(s, bad);
            // Exactly one message: the call reports once, and nothing deeper down reports the same
            // value again.
            EXPECT_EQ(refusals(), std::vector<std::string>{c.message});
            // Refused means nothing changed, not even for the step that follows.
            EXPECT_EQ(s.body.velocity(), velocity);
            EXPECT_EQ(cube.transform().position(), position);
            EXPECT_EQ(cube.transform().rotation(), rotation);
            EXPECT_EQ(walker.transform().position(), walkerAt);
            EXPECT_EQ(Physics::gravity(), Vector3(0.0f, -9.81f, 0.0f));
            runFrames(5);
            EXPECT_TRUE(finite(cube.transform().position())) << math::toString(cube.transform().position());
            EXPECT_TRUE(finite(s.body.velocity()));
            // Still the one message after five more steps, so the bad value was not stored
            // anywhere that a later step reads and refuses.
            EXPECT_EQ(refusals().size(), 1u);
        }
    }
}

// Fields and poses reach the simulation when it syncs with the scene: a NaN or an infinity in a collider's
// shape, a body's settings, a controller's or an object's pose is refused there, and the simulation keeps
// what it had (a ray down onto each thing still meets it where it was).
struct Room {
    GameObject& cube;   // a body resting on the floor
    GameObject& ball;   // a static sphere
    GameObject& wall;   // a static box
    GameObject& walker; // a character controller standing on the floor
};

// Unlike Case, spoil mostly just writes a field or a pose, which raises nothing by itself. The
// refusal is expected in the frames that follow.
struct FieldCase {
    const char* message;
    std::function<void(Room&, float bad)> spoil;
};

// The messages name the object, so each entry also fixes which object is blamed. The names have to
// match those given when the test builds its room.
const FieldCase kFieldCases[] = {
    {"RigidBody: the mass or a drag of 'Cube' is not finite; the body keeps its last",
     [](Room& r, float x) { r.cube.getComponent<RigidBody>()->mass = x; }},
    {"RigidBody: the mass or a drag of 'Cube' is not finite; the body keeps its last",
     [](Room& r, float x) { r.cube.getComponent<RigidBody>()->drag = x; }},
    {"RigidBody: the mass or a drag of 'Cube' is not finite; the body keeps its last",
     [](Room& r, float x) { r.cube.getComponent<RigidBody>()->angularDrag = x; }},
    {"RigidBody: the pose of 'Cube' is not finite; the body stays where it was",
     [](Room& r, float x) {
         r.cube.transform().setPosition({0, x, 0});
     }},
    {"Collider: the shape or pose of 'Cube' is not finite; the collider keeps its last",
     [](Room& r, float x) {
         r.cube.getComponent<BoxCollider>()->size = {1, x, 1};
     }},
    {"Collider: the shape or pose of 'Cube' is not finite; the collider keeps its last",
     [](Room& r, float x) {
         r.cube.getComponent<BoxCollider>()->center = {x, 0, 0};
     }},
    {"Collider: the shape or pose of 'Ball' is not finite; the collider keeps its last",
     [](Room& r, float x) { r.ball.getComponent<SphereCollider>()->radius = x; }},
    {"Collider: the shape or pose of 'Wall' is not finite; the collider keeps its last",
     [](Room& r, float x) {
         r.wall.transform().setPosition({-3, x, 0});
     }},
    {"Collider: the shape or pose of 'Wall' is not finite; the collider keeps its last",
     [](Room& r, float x) {
         r.wall.transform().setLocalScale({1, 1, x});
     }},
    {"CharacterController: the shape or pose of 'Walker' is not finite; the controller keeps its last",
     [](Room& r, float x) { r.walker.getComponent<CharacterController>()->radius = x; }},
    {"CharacterController: the shape or pose of 'Walker' is not finite; the controller keeps its last",
     [](Room& r, float x) {
         r.walker.getComponent<CharacterController>()->center = {0, x, 0};
     }},
    {"CharacterController: the shape or pose of 'Walker' is not finite; the controller keeps its last",
     [](Room& r, float x) {
         // Keeps the walker's x and y from the start, so that z alone makes the pose bad.
         r.walker.transform().setPosition({6, 1.01f, x});
     }},
    {"CharacterController::move(): the slope limit, step offset, skin width or least move is not finite",
     [](Room& r, float x) {
         auto* cc = r.walker.getComponent<CharacterController>();
         cc->skinWidth = x;
         // The skin width is used by move() and not by the sync, so this case makes the call
         // itself and expects no motion flags back.
         EXPECT_EQ(cc->move({0.1f, -0.1f, 0}), CollisionFlags::None);
     }},
};

TEST_F(FiniteInput, FieldsAndPosesAreRefusedWhereTheyReachTheSimulation) {
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    const float kAt[] = {0.0f, 3.0f, -3.0f, 6.0f}; // cube, ball, wall, walker
    // Measures how far down each thing's top is from y = 10, with -1 for a miss. The cube and the
    // ball top out at 1 and give 9; the wall tops out at 2 and gives 8.
    auto tops = [&] {
        std::vector<float> out;
        for (float x : kAt) {
            RaycastHit hit;
            out.push_back(Physics::raycast({x, 10, 0}, {0, -1, 0}, hit) ? hit.distance : -1.0f);
        }
        return out;
    };
    for (const FieldCase& c : kFieldCases) {
        for (float bad : kBad) {
            SCOPED_TRACE(std::string(c.message) + " with " + std::to_string(bad));
            SceneManager::instance().unloadAll();
            SceneManager::instance().createScene("Test");
            floor();
            GameObject& ball = object("Ball", {3, 0.5f, 0});
            ball.addComponent<SphereCollider>()->radius = 0.5f;
            GameObject& walker = object("Walker", {6, 1.01f, 0});
            walker.addComponent<CharacterController>()->height = 2.0f;
            Room room{cube("Cube", {0, 0.5f, 0}), ball, staticBox("Wall", {-3, 1, 0}, {1, 2, 1}), walker};
            // Lets the finite room reach the simulation first. The refusals promise to keep the
            // last good state, so there has to be one.
            runFrames(3);
            const std::vector<float> before = tops();
            // Every ray must hit to begin with, otherwise a miss before and a miss after would
            // count as unchanged.
            ASSERT_EQ(std::count(before.begin(), before.end(), -1.0f), 0);

            refusals().clear();
            c.spoil(room, bad);
            runFrames(3);
            // At least one refusal, with no fixed number, because the bad value stays in place for
            // three frames and may be reported again. All of them must carry the expected message.
            ASSERT_FALSE(refusals().empty());
            for (const std::string& r : refusals())
                EXPECT_EQ(r, c.message);
            const std::vector<float> after = tops();
            // A collider that had vanished would let its ray through to the floor, giving 10
            // instead of, say, 9, well outside the 1 mm allowed.
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_NEAR(after[i], before[i], 1e-3f) << "ray " << i;
            EXPECT_TRUE(finite(room.cube.getComponent<RigidBody>()->velocity()));
        }
    }
}

// A body that is first seen at a NaN pose is not built, nor its collider, and calls on it do nothing until a
// finite pose comes; then it is built there and falls like any other.
TEST_F(FiniteInput, ABodyFirstSeenAtANonFinitePoseIsBuiltOnceItHasAFiniteOne) {
    floor();
    GameObject& late = cube("Late", {0, std::numeric_limits<float>::quiet_NaN(), 0});
    auto* body = late.getComponent<RigidBody>();
    runFrames(2);
    ASSERT_FALSE(refusals().empty());
    for (const std::string& r : refusals())
        EXPECT_EQ(r, "RigidBody: the pose of 'Late' is not finite; not built yet");
    // There is nothing yet for these calls to act on. The impulse must not be saved up either: the
    // body is expected to fall, not rise, once it is built.
    body->addForce({0, 10, 0}, ForceMode::Impulse);
    body->wakeUp();
    EXPECT_EQ(body->velocity(), Vector3(0.0f));
    RaycastHit hit;
    // The ray stops after 9.5 m, at y = 0.5, short of the floor at 0, so a hit could only come
    // from the late cube.
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit, 9.5f))
        << "a collider was built without its body";

    // From here on the list has to stay empty, which shows that the finite pose ended the
    // refusals.
    refusals().clear();
    late.transform().setPosition({0, 3, 0});
    runFrames(5);
    EXPECT_TRUE(refusals().empty());
    EXPECT_LT(late.transform().position().y, 3.0f);
    EXPECT_LT(body->velocity().y, 0.0f);
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    // The hit names this same body, so the collider that was held back is now built and attached
    // to it.
    EXPECT_EQ(hit.rigidbody, body);
}

// An infinite origin, direction or radius is refused, but an infinite distance is a valid way to
// ask for an unlimited cast and must raise no message.
TEST_F(FiniteInput, AnEndlessCastDistanceIsNoRefusal) {
    floor();
    runFrames(1);
    RaycastHit hit;
    EXPECT_TRUE(Physics::raycast({0, 5, 0}, {0, -1, 0}, hit, Physics::kInfinity));
    EXPECT_TRUE(Physics::sphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, hit, Physics::kInfinity));
    // The floor is the only collider in the scene, so the endless ray finds exactly one hit.
    EXPECT_EQ(Physics::raycastAll({0, 5, 0}, {0, -1, 0}, Physics::kInfinity).size(), 1u);
    EXPECT_TRUE(refusals().empty());
}

} // namespace
} // namespace physics_test
