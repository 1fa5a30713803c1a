// Rigid bodies and colliders through the components: contacts, sleeping, layers from physics.json,
// continuous detection, teleports, kinematic pushing, parenting, field changes, mesh colliders.
#include "PhysicsFixture.h"

#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <nlohmann/json.hpp>

using namespace engine;

namespace physics_test {
namespace {

using Lines = std::vector<std::string>;

::testing::AssertionResult near(Vector3 actual, Vector3 expected, float eps) {
    // The distance between the points is compared, not each axis, and eps itself still passes. A
    // NaN in either vector makes the comparison false and so reports a failure.
    if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << math::toString(actual) << ", expected " << math::toString(expected);
}

class Bodies : public PhysicsFixture {};

TEST_F(Bodies, CubeRestsOnTheFloorSleepsAndBothSidesGetOneContactEnter) {
    Listener& f = listen(floor(), "floor");
    GameObject& c = cube("Cube", {0, 2, 0});
    Listener& l = listen(c, "cube");
    auto* rb = c.getComponent<RigidBody>();
    // The cube's centre falls 1.5 m, from 2 to 0.5, in about 0.55 s; the rest of the 250 frames
    // leaves it time to settle and fall asleep.
    runFrames(250);
    EXPECT_TRUE(near(c.transform().position(), {0, 0.5f, 0}, 0.02f));
    EXPECT_TRUE(rb->isSleeping());
    // The whole log is compared, so a bounce that opened a second contact would fail here as an
    // extra line.
    EXPECT_EQ(log(), (Lines{"floor:collision(Cube)", "cube:collision(Floor)"}));
    ASSERT_EQ(l.collisions.size(), 1u);
    const Collision& onCube = l.collisions[0];
    // The collision names the other side's body. The floor is a bare collider without one, while
    // the floor's own collision, checked below, names the cube's.
    EXPECT_EQ(onCube.rigidbody, nullptr);
    EXPECT_GT(onCube.contactCount(), 0);
    for (const ContactPoint& p : onCube.contacts) {
        EXPECT_TRUE(near(p.normal, {0, 1, 0}, 1e-3f)) << "away from the floor";
        EXPECT_EQ(p.otherCollider, f.gameObject().getComponent<Collider>());
    }
    // A fall of 1.5 m ends at about sqrt(2 * 9.81 * 1.5) = 5.4 m/s. Seen from the cube, the
    // floor's velocity minus its own is 0 - (-5.4), hence positive.
    EXPECT_GT(onCube.relativeVelocity.y, 4.0f) << "the floor's velocity minus the falling cube's";
    EXPECT_GT(onCube.impulse.y, 0.0f);
    ASSERT_EQ(f.collisions.size(), 1u);
    EXPECT_EQ(f.collisions[0].rigidbody, rb);
    EXPECT_TRUE(near(f.collisions[0].getContact(0).normal, {0, -1, 0}, 1e-3f));
    // Waking it does not make a second contact.
    rb->wakeUp();
    runFrames(10);
    EXPECT_EQ(l.collisions.size(), 1u);
}

TEST_F(Bodies, LayerPairsFromPhysicsJsonPassThroughEachOther) {
    // Checks the loaded layer table first, so that a changed settings file fails here and not as a
    // puzzling position further down.
    ASSERT_TRUE(Physics::getIgnoreLayerCollision(12, 8));
    ASSERT_TRUE(Physics::getIgnoreLayerCollision(8, 16));
    ASSERT_FALSE(Physics::getIgnoreLayerCollision(13, 8));
    floor(8);
    // The trigger fills y 1.5 to 2.5 on layer 8, the same layer as the floor, so both cubes fall
    // through its space. Only the one on layer 13 may be noticed by it.
    Listener& v = listen(staticBox("Volume", {0, 2, 0}, {20, 1, 20}, true, 8), "v");
    GameObject& crossing = cube("Crossing", {-2, 4, 0}, 12);
    GameObject& normal = cube("Normal", {2, 4, 0}, 13);
    runFrames(100);
    // Two seconds of free fall is nearly 20 m, so a cube that the floor does not stop ends far
    // below -5.
    EXPECT_LT(crossing.transform().position().y, -5.0f);
    EXPECT_NEAR(normal.transform().position().y, 0.5f, 0.02f);
    // An ignored layer pair must silence trigger callbacks as well as contacts, so the crossing
    // cube may not appear in any line.
    for (const std::string& line : log())
        EXPECT_EQ(line.find("Crossing"), std::string::npos) << line;
    EXPECT_NE(std::find(log().begin(), log().end(), "v:enter(Normal)"), log().end());
    (void)v;
}

TEST_F(Bodies, ContinuousDetectionStopsAFastCubeAtAThinWall) {
    staticBox("Wall", {0, 0, 5}, {6, 6, 0.2f});
    // The start is chosen so that discrete steps miss the wall. At 30 m/s a step covers 0.6 m,
    // which takes the centre from -0.1 to 4.7 after eight steps and to 5.3 after nine. The 0.2 m
    // cube then spans 4.6 to 4.8 and next 5.2 to 5.4, while the wall fills 4.9 to 5.1. Changing
    // the start, speed, size or step can make the discrete throw hit.
    GameObject& fast = object("Fast", {0, 0, -0.1f});
    fast.addComponent<BoxCollider>()->size = Vector3(0.2f);
    auto* rb = fast.addComponent<RigidBody>();
    rb->useGravity = false;
    rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
    GameObject& ghost = object("Ghost", {2, 0, -0.1f});
    ghost.addComponent<BoxCollider>()->size = Vector3(0.2f);
    auto* discrete = ghost.addComponent<RigidBody>();
    discrete->useGravity = false;
    // Thrown first, on its own: while a swept body flies fast the whole world steps finer.
    discrete->setVelocity({0, 0, 30});
    runFrames(40);
    EXPECT_GT(ghost.transform().position().z, 5.1f) << "the same throw without it goes through";
    rb->setVelocity({0, 0, 30});
    runFrames(40);
    // The near face of the wall is at 4.9, so the swept cube has to stay in front of it.
    EXPECT_LT(fast.transform().position().z, 4.9f);
}

TEST_F(Bodies, SettingTheTransformTeleportsAndKeepsVelocity) {
    GameObject& b = ball("Ball", {0, 10, 0}, 0.5f);
    auto* rb = b.getComponent<RigidBody>();
    // 25 steps of 0.196 m/s give about -4.9 m/s, a speed large enough that losing it in the
    // teleport would show.
    runFrames(25);
    const float vy = rb->velocity().y;
    EXPECT_LT(vy, -4.0f);
    b.transform().setPosition({5, 20, 0});
    runFrames(1);
    EXPECT_NEAR(b.transform().position().x, 5.0f, 1e-4f);
    // Gravity changes the velocity first, and the new velocity then moves the body. From -4.9 the
    // step reaches about -5.1 m/s and lowers the ball by 0.102 m from the new height of 20, not
    // from the old place.
    EXPECT_NEAR(b.transform().position().y, 20.0f + (vy - 9.81f * 0.02f) * 0.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, vy - 9.81f * 0.02f, 1e-3f);
}

TEST_F(Bodies, KinematicBodyMovedByItsTransformPushesACube) {
    floor();
    GameObject& pusher = object("Pusher", {-2, 0.5f, 0});
    pusher.addComponent<BoxCollider>();
    pusher.addComponent<RigidBody>()->isKinematic = true;
    GameObject& c = cube("Cube", {0, 0.5f, 0});
    runFrames(10);
    // 0.04 m per 0.02 s step is 2 m/s, and 75 steps carry the pusher 3 m, from -2 to 1. The
    // velocity checked at the end is never set by the test; it has to be derived from this motion.
    everyStep([&] { pusher.transform().translate({0.04f, 0, 0}, Space::World); });
    runFrames(75);
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 1e-3f);
    // With the pusher's centre at 1, its front face is at 1.5 and a unit cube touching it has its
    // centre at 2; 1.9 leaves a little slack.
    EXPECT_GT(c.transform().position().x, 1.9f) << "pushed ahead of the pusher";
    EXPECT_NEAR(pusher.getComponent<RigidBody>()->velocity().x, 2.0f, 1e-2f);
}

TEST_F(Bodies, CubeParentedToAMovingPlatformRidesIt) {
    GameObject& platform = staticBox("Platform", {0, 0, 0}, {4, 0.5f, 4});
    GameObject& c = cube("Cube", {0, 0.75f, 0});
    // The deck's top is at 0.25, so the cube's centre belongs at 0.75. It settles there before it
    // is parented, which keeps settling out of the ride.
    runFrames(20);
    c.transform().setParent(&platform.transform());
    everyStep([&] { platform.transform().translate({0, 0.02f, 0}); });
    runFrames(100);
    EXPECT_NEAR(platform.transform().position().y, 2.0f, 1e-3f);
    // The platform rises 100 * 0.02 = 2 m and the cube has to rise with it, from 0.75 to 2.75,
    // while its local height stays the same.
    EXPECT_NEAR(c.transform().position().y, 2.75f, 0.03f);
    EXPECT_NEAR(c.transform().localPosition().y, 0.75f, 0.03f);
}

// A lift going up at 1 m/s, turning, and coming down, measured every step: the cube aboard keeps its
// place on the deck whether the lift is a plain moved collider or a kinematic body (whose own velocity
// must not also push a rider that its motion already carries).
TEST_F(Bodies, ACubeParentedToALiftKeepsItsPlaceOnTheDeckEveryStepUpDownAndAtTheTurn) {
    for (const bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic lift" : "static lift");
        // The test framework sets the fixture up once per test, so the second pass has to renew it
        // by hand. Without this the new lift would share the scene with the first one.
        TearDown();
        SetUp();
        GameObject& platform = staticBox("Platform", {0, 0, 0}, {4, 0.5f, 4});
        if (kinematic) platform.addComponent<RigidBody>()->isKinematic = true;
        GameObject& c = cube("Cube", {0, 0.75f, 0});
        runFrames(30);
        c.transform().setParent(&platform.transform());
        runFrames(2);
        // The resting height is measured and not assumed to be 0.75, so the 5 mm limit below
        // judges only what the lift's motion adds.
        const float rest = c.transform().localPosition().y;
        int step = 0;
        float worst = 0.0f;
        everyStep([&] {
            // Steps 0 to 49 go up by 1 m in all and steps 50 to 99 come down again, so the turn
            // falls in the middle of the measured frames and the lift ends where it began.
            platform.transform().translate({0, step < 50 ? 0.02f : -0.02f, 0});
            ++step;
        });
        // Frames are run one at a time to catch the largest offset of any step. A check at the end
        // alone would miss a bounce at the turn that had already died down.
        for (int i = 0; i < 100; ++i) {
            runFrames(1);
            worst = std::max(worst, std::abs(c.transform().localPosition().y - rest));
            EXPECT_NEAR(c.transform().localPosition().x, 0.0f, 1e-3f);
        }
        EXPECT_NEAR(platform.transform().position().y, 0.0f, 1e-3f);
        EXPECT_LT(worst, 0.005f) << "the cube bounced on the deck by " << worst;
        EXPECT_EQ(c.transform().parent(), &platform.transform());
    }
}

TEST_F(Bodies, FieldChangesTakeEffectAtTheNextStep) {
    GameObject& b = ball("Ball", {0, 10, 0}, 0.5f);
    auto* rb = b.getComponent<RigidBody>();
    runFrames(1);
    rb->useGravity = false;
    rb->setVelocity({0, 0, 0});
    runFrames(10);
    // Only the first step had gravity: it gave 9.81 * 0.02 = 0.1962 m/s and moved the ball by
    // 0.003924 m, to 9.996. The ten frames after it must add nothing.
    EXPECT_NEAR(b.transform().position().y, 10.0f - 9.81f * 0.02f * 0.02f, 1e-4f);
    rb->mass = 4.0f;
    rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    // The new mass and constraints are plain fields and reach the body at a step, so one has to
    // run before the impulse that depends on them.
    runFrames(1);
    rb->addForce({8, 8, 0}, ForceMode::Impulse);
    // The impulse of 8 over a mass of 4 gives 2 m/s along y. The velocity is read without another
    // frame, so an impulse has to act at once.
    EXPECT_TRUE(near(rb->velocity(), {0, 2, 0}, 1e-4f)) << "J / m, with x frozen";
    rb->isKinematic = true;
    runFrames(5);
    EXPECT_TRUE(near(rb->velocity(), {0, 0, 0}, 1e-4f));
    const Vector3 p = b.transform().position();
    rb->addForce({0, 100, 0}, ForceMode::VelocityChange);
    runFrames(5);
    EXPECT_TRUE(near(b.transform().position(), p, 1e-5f)) << "a kinematic body ignores forces";
}

TEST_F(Bodies, DisablingTheBodyMakesItsCollidersStatic) {
    floor();
    GameObject& c = cube("Cube", {0, 3, 0});
    auto* rb = c.getComponent<RigidBody>();
    runFrames(10);
    const float vy = rb->velocity().y;
    rb->setEnabled(false);
    runFrames(10);
    // Taken ten frames after the body was disabled and compared exactly below: a collider without
    // a body may not drift at all.
    const float y = c.transform().position().y;
    runFrames(10);
    EXPECT_EQ(c.transform().position().y, y) << "a static collider stays";
    EXPECT_EQ(c.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    rb->setEnabled(true);
    // No frame has run since the body was enabled, so the old velocity has to be back as soon as
    // that call returns.
    EXPECT_NEAR(rb->velocity().y, vy, 1e-4f) << "velocity kept while away";
    runFrames(100);
    EXPECT_NEAR(c.transform().position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, MeshCollidersForStaticGroundAndMovingHulls) {
    GameObject& ground = object("Ground", {0, -0.5f, 0});
    // The unit box becomes 20 by 1 by 20 through the object's scale. With its centre at -0.5 the
    // top lies at y = 0, which the resting height and the ray distance below rely on.
    ground.transform().setLocalScale({20, 1, 20});
    ground.addComponent<MeshCollider>()->sharedMesh = CollisionMesh::box({1, 1, 1}, "cube");
    // A hull through the mesh source, as the render module supplies it from the object's own mesh.
    MeshCollider::setMeshSource([](const GameObject& o) -> std::shared_ptr<CollisionMesh> {
        // One mesh is made on the first call and shared by later ones. Objects with other names
        // get null, so the source serves the hull alone.
        static auto mesh = CollisionMesh::box({1, 1, 1}, "cube");
        return o.name() == "Hull" ? mesh : nullptr;
    });
    GameObject& hull = object("Hull", {0, 3, 0});
    hull.addComponent<MeshCollider>()->convex = true;
    hull.addComponent<RigidBody>();
    runFrames(150);
    // The source belongs to the class, not to one collider, so it is cleared to keep this lambda
    // out of later tests. This comes before the assertions because a failing ASSERT leaves the
    // test at once.
    MeshCollider::setMeshSource({});
    EXPECT_NEAR(hull.transform().position().y, 0.5f, 0.03f);
    RaycastHit hit;
    // Cast at x = 5, z = 5, well clear of the hull that rests at the origin.
    ASSERT_TRUE(Physics::raycast({5, 5, 5}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, ground.getComponent<Collider>());
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
}

TEST_F(Bodies, MaterialsSetBounce) {
    floor().getComponent<Collider>()->material = nullptr;
    auto bouncy = std::make_shared<PhysicMaterial>();
    bouncy->bounciness = 1.0f;
    // Maximum lets the ball's bounciness of 1 decide the contact, whatever the other side has.
    bouncy->bounceCombine = PhysicMaterialCombine::Maximum;
    GameObject& a = ball("Bouncy", {0, 3, 0}, 0.25f);
    a.getComponent<Collider>()->material = bouncy;
    GameObject& b = ball("Dull", {3, 3, 0}, 0.25f);
    float highestAfterBounce = 0.0f;
    bool fell = false;
    everyStep([&] {
        const float y = a.transform().position().y;
        // The ball starts at 3, above the height asked for, so heights count only after it has
        // been near the floor. It falls at about 7 m/s, or 0.14 m a step, and its centre touches
        // down at 0.25, so it cannot skip the band below 0.5.
        if (y < 0.5f) fell = true;
        if (fell) highestAfterBounce = std::max(highestAfterBounce, y);
    });
    runFrames(100);
    EXPECT_GT(highestAfterBounce, 2.0f);
    EXPECT_NEAR(b.transform().position().y, 0.25f, 0.02f);
}

TEST_F(Bodies, SceneFileSetsFieldsByNameAndTheDumpListsColliders) {
    ASSERT_TRUE(SceneManager::instance().loadScene("PhysicsRoom"));
    Scene& s = scene();
    auto* cubeBody = s.find("Cube")->getComponent<RigidBody>();
    ASSERT_TRUE(cubeBody);
    EXPECT_EQ(cubeBody->mass, 2.0f);
    EXPECT_EQ(cubeBody->collisionDetectionMode, CollisionDetectionMode::Continuous);
    auto* material = s.find("Cube")->getComponent<BoxCollider>()->material.get();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->name(), "Bouncy");
    EXPECT_EQ(material->bounciness, 0.9f);
    EXPECT_EQ(material->bounceCombine, PhysicMaterialCombine::Maximum);
    auto* ballBody = s.find("Ball")->getComponent<RigidBody>();
    EXPECT_EQ(ballBody->constraints, RigidbodyConstraints::FreezeRotation);
    // Read before any frame has run, while the file's value has not yet passed through a step.
    EXPECT_TRUE(near(ballBody->velocity(), {0, 0, 12}, 1e-5f))
        << "a velocity from the file is kept until built";
    auto* cc = s.find("Player")->getComponent<CharacterController>();
    EXPECT_EQ(cc->stepOffset, 0.35f);
    EXPECT_EQ(cc->height, 1.8f);
    EXPECT_TRUE(s.find("Plate")->getComponent<BoxCollider>()->isTrigger);

    // The physics dump is taken after one frame, once the loaded scene has gone through a step.
    runFrames(1);
    const nlohmann::json dump = dumpSections()["physics"];
    EXPECT_EQ(dump["gravity"], nlohmann::json({0.0f, -9.81f, 0.0f}));
    // The checks below pick colliders by index, so adding, removing or reordering colliders in the
    // PhysicsRoom scene means updating these numbers.
    ASSERT_EQ(dump["colliders"].size(), 7u);
    const nlohmann::json& wall = dump["colliders"][1];
    EXPECT_EQ(wall["object"], "Wall");
    EXPECT_EQ(wall["type"], "BoxCollider");
    EXPECT_EQ(wall["layer"], 8);
    EXPECT_EQ(wall["body"], "static");
    EXPECT_EQ(wall["size"], nlohmann::json({10.0f, 4.0f, 0.2f}));
    EXPECT_EQ(dump["colliders"][2]["trigger"], true);
    EXPECT_EQ(dump["colliders"][3]["body"], "dynamic");
    EXPECT_EQ(dump["colliders"][6]["body"], "character");
    EXPECT_EQ(dump["colliders"][6]["size"], nlohmann::json({0.8f, 1.8f, 0.8f}));
    // The ball on crossing layer 12 flies through the wall on layer 8.
    runFrames(60);
    EXPECT_GT(s.find("Ball")->transform().position().z, 7.0f);
}

// The same scenario from the same start, run twice, dumps the same objects and physics state.
nlohmann::json runRoom() {
    // Scenes are unloaded and the runtime reset before loading, so that nothing left by the
    // previous run, or by an earlier test, can make the two dumps differ.
    SceneManager::instance().unloadAll();
    Runtime::instance().reset();
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
    EXPECT_TRUE(SceneManager::instance().loadScene("PhysicsRoom"));
    Scene& s = *SceneManager::instance().activeScene();
    auto* cc = s.find("Player")->getComponent<CharacterController>();
    GameObject& drv = s.createObject("Driver");
    // The lambda keeps a plain pointer to the controller, which lives as long as the loaded scene.
    // Each call moves the controller by the same (0.03, -0.01, 0.014), so both runs get identical
    // input.
    drv.addComponent<Driver>()->each = [cc] { cc->move(Vector3(1.5f, -0.5f, 0.7f) * 0.02f); };
    Runtime::instance().runFrames(150, 0.02f);
    nlohmann::json out = {{"objects", dumpObjects(s)}, {"physics", dumpSections()["physics"]}};
    // Instance ids differ between two loads in one run; everything else must not.
    for (auto& o : out["objects"])
        o.erase("id");
    return out;
}

TEST_F(Bodies, SameScenarioTwiceGivesTheSameDump) {
    const nlohmann::json first = runRoom();
    const nlohmann::json second = runRoom();
    // The texts are compared, so there is no tolerance: any number that prints differently fails
    // the test.
    EXPECT_EQ(first.dump(), second.dump());
    // Two empty dumps would also be equal, so this makes sure there was something to compare.
    EXPECT_NE(first.dump().find("Cube"), std::string::npos);
}

} // namespace
} // namespace physics_test
