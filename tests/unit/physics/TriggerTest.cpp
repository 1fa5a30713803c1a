// Trigger callbacks through the components: who hears them, in what order per step, and what happens when
// an object inside is destroyed, deactivated or moved to a layer that no longer touches the volume.
#include "PhysicsFixture.h"

using namespace engine;

namespace physics_test {
namespace {

using Lines = std::vector<std::string>;

/// The log split at each "step" marker: one list of callbacks per physics step.
std::vector<Lines> bySteps() {
    std::vector<Lines> steps;
    // Callbacks logged before the first marker belong to no step and are dropped. A step without
    // callbacks still gets an empty list, so an index in the result is a step number.
    for (const std::string& line : log()) {
        if (line == "step")
            steps.emplace_back();
        else if (!steps.empty())
            steps.back().push_back(line);
    }
    return steps;
}

class Triggers : public PhysicsFixture {};

TEST_F(Triggers, BodyEntersStaysEachStepAndLeavesAndBothSidesHear) {
    GameObject& volume = staticBox("Volume", {0, 0, 0}, {2, 1, 2}, true);
    listen(volume, "v");
    GameObject& b = ball("Ball", {0, 1.5f, 0}, 0.25f);
    listen(b, "b");
    // The callback itself does nothing; the call is here for the "step" markers that bySteps()
    // splits at.
    everyStep([] {}, true);
    // 0.8 s of falling. The ball touches the volume while its centre is between y 0.75 and -0.75,
    // and from 1.5 it passes the lower bound after nearly 0.7 s.
    runFrames(40);
    const auto steps = bySteps();
    int enterStep = -1, exitStep = -1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Sorts each step by its first callback: entering, leaving, inside or outside. Comparing
        // the whole list also fixes the order, with the volume told before the ball and enter
        // before stay.
        const Lines& s = steps[i];
        if (!s.empty() && s.front() == "v:enter(Ball)") {
            // Fails on a second enter; the exit branch guards itself the same way.
            ASSERT_EQ(enterStep, -1);
            enterStep = static_cast<int>(i);
            EXPECT_EQ(s, (Lines{"v:enter(Ball)", "b:enter(Volume)", "v:stay(Ball)", "b:stay(Volume)"}));
        } else if (!s.empty() && s.front() == "v:exit(Ball)") {
            ASSERT_EQ(exitStep, -1);
            exitStep = static_cast<int>(i);
            EXPECT_EQ(s, (Lines{"v:exit(Ball)", "b:exit(Volume)"}));
        } else if (enterStep >= 0 && exitStep < 0) {
            EXPECT_EQ(s, (Lines{"v:stay(Ball)", "b:stay(Volume)"})) << "step " << i;
        } else {
            EXPECT_TRUE(s.empty()) << "step " << i;
        }
    }
    ASSERT_GE(enterStep, 0);
    ASSERT_GT(exitStep, enterStep + 3);
}

TEST_F(Triggers, ChildColliderReportsToItsObjectAndToTheBodyObject) {
    GameObject& volume = staticBox("Volume", {0, 0, 0}, {4, 1, 4}, true);
    listen(volume, "v");
    GameObject& body = object("Body", {0, 3, 0});
    listen(body, "body");
    body.addComponent<RigidBody>();
    GameObject& partA = object("PartA", {-0.5f, 3, 0});
    partA.transform().setParent(&body.transform());
    partA.addComponent<SphereCollider>()->radius = 0.2f;
    listen(partA, "a");
    GameObject& partB = object("PartB", {0.5f, 3, 0});
    partB.transform().setParent(&body.transform());
    // PartB gets no listener of its own, so its pair logs two lines per phase where PartA's logs
    // three.
    partB.addComponent<SphereCollider>()->radius = 0.2f;
    // The first frame runs with the body still above the volume. After it the collider must have
    // found the RigidBody on its parent.
    runFrames(1);
    EXPECT_EQ(partA.getComponent<SphereCollider>()->attachedRigidbody(), body.getComponent<RigidBody>());
    // Teleport the body into the volume: both parts enter, each heard by the volume, its own object and
    // the body's object.
    log().clear();
    body.transform().setPosition({0, 0, 0});
    runFrames(1);
    // All enters come before all stays. Within a pair the volume hears first, then the collider's
    // object, then the body's object, which hears once for each of its parts.
    const Lines expected = {
        "v:enter(PartA)", "a:enter(Volume)", "body:enter(Volume)", "v:enter(PartB)", "body:enter(Volume)",
        "v:stay(PartA)",  "a:stay(Volume)",  "body:stay(Volume)",  "v:stay(PartB)",  "body:stay(Volume)"};
    EXPECT_EQ(log(), expected);
}

TEST_F(Triggers, TwoVolumesAtOnce) {
    // The volumes cover x -1.5 to 0.5 and -0.5 to 1.5, so a ball of radius 0.25 at x = 0 is inside
    // both.
    GameObject& left = staticBox("Left", {-0.5f, 0, 0}, {2, 2, 2}, true);
    GameObject& right = staticBox("Right", {0.5f, 0, 0}, {2, 2, 2}, true);
    listen(left, "l");
    listen(right, "r");
    GameObject& b = ball("Ball", {0, 5, 0}, 0.25f);
    // Without gravity the ball stays where the test puts it, and nothing but the moves below can
    // change the pairs.
    b.getComponent<RigidBody>()->useGravity = false;
    listen(b, "b");
    runFrames(1);
    log().clear();
    b.transform().setPosition({0, 0, 0});
    runFrames(1);
    EXPECT_EQ(log(), (Lines{"l:enter(Ball)", "b:enter(Left)", "r:enter(Ball)", "b:enter(Right)",
                            "l:stay(Ball)", "b:stay(Left)", "r:stay(Ball)", "b:stay(Right)"}));
    log().clear();
    // The ball now covers x 1.05 to 1.55: past the left volume's edge at 0.5, still touching the
    // right one, which ends at 1.5.
    b.transform().setPosition({1.3f, 0, 0});
    runFrames(1);
    EXPECT_EQ(log(), (Lines{"l:exit(Ball)", "b:exit(Left)", "r:stay(Ball)", "b:stay(Right)"}));
}

TEST_F(Triggers, StaticVolumesIgnoreStaticCollidersAndKinematicOnesSeeThem) {
    GameObject& wall = staticBox("Wall", {0, 0, 0}, {2, 2, 2});
    // Overlaps the wall between z 0.5 and 1, so its silence comes from the static rule and not
    // from distance.
    GameObject& still = staticBox("Still", {0, 0, 1}, {1, 1, 1}, true);
    listen(still, "still");
    GameObject& moving = staticBox("Moving", {0, 0, -1}, {1, 1, 1}, true);
    // The kinematic RigidBody is what sets this volume apart from the still one; both reach
    // equally far into the wall.
    moving.addComponent<RigidBody>()->isKinematic = true;
    listen(moving, "moving");
    listen(wall, "wall");
    runFrames(1);
    // The wall is solid and still gets callbacks: the two sides of a pair both hear, whichever of
    // them is the trigger.
    EXPECT_EQ(log(),
              (Lines{"wall:enter(Moving)", "moving:enter(Wall)", "wall:stay(Moving)", "moving:stay(Wall)"}));
}

TEST_F(Triggers, DestroyedOrDeactivatedInsideSendsNoLeaveAndReturningEntersAgain) {
    GameObject& volume = staticBox("Volume", {0, 0, 0}, {4, 4, 4}, true);
    listen(volume, "v");
    GameObject& a = ball("A", {-1, 0, 0}, 0.25f);
    GameObject& b = ball("B", {1, 0, 0}, 0.25f);
    a.getComponent<RigidBody>()->isKinematic = true;
    b.getComponent<RigidBody>()->isKinematic = true;
    // Lets both balls enter, so that the cleared log starts with two running pairs.
    runFrames(2);
    log().clear();
    // A destroy takes effect at the end of the frame: A is still inside for this frame's step.
    scene().destroy(a);
    // Unlike the destroy, this takes effect at once: B does not get a stay even in this frame.
    b.setActive(false);
    runFrames(3);
    EXPECT_EQ(log(), Lines{"v:stay(A)"}) << "no leave, and no more stays";
    log().clear();
    // The pair was forgotten while B was inactive, so coming back counts as a new enter although B
    // never moved.
    b.setActive(true);
    runFrames(1);
    EXPECT_EQ(log(), (Lines{"v:enter(B)", "v:stay(B)"}));
}

TEST_F(Triggers, LayerChangeInsideLeavesAtTheNextStep) {
    Physics::ignoreLayerCollision(12, 8);
    GameObject& volume = staticBox("Volume", {0, 0, 0}, {4, 4, 4}, true, 8);
    listen(volume, "v");
    GameObject& b = ball("B", {0, 0, 0}, 0.25f);
    b.getComponent<RigidBody>()->isKinematic = true;
    runFrames(1);
    log().clear();
    b.setLayer(12);
    // Two frames but one exit: the second must not repeat it.
    runFrames(2);
    EXPECT_EQ(log(), (Lines{"v:exit(B)"}));
    b.setLayer(0);
    runFrames(1);
    // The log was not cleared, so the earlier exit is still its first line.
    EXPECT_EQ(log(), (Lines{"v:exit(B)", "v:enter(B)", "v:stay(B)"}));
}

TEST_F(Triggers, CallbacksMayDeactivateTheOtherSide) {
    GameObject& volume = staticBox("Volume", {0, 0, 0}, {4, 4, 4}, true);
    Listener& v = listen(volume, "v");
    GameObject& b = ball("B", {0, 0, 0}, 0.25f);
    b.getComponent<RigidBody>()->isKinematic = true;
    listen(b, "b");
    // Takes B out of the world while its enter is being delivered. B's own enter and both stays of
    // that step are still due then and must be dropped, and the second frame must add nothing.
    v.onEnter = [](Collider& other) { other.gameObject().setActive(false); };
    runFrames(2);
    EXPECT_EQ(log(), (Lines{"v:enter(B)"})) << "the ball left the world inside the volume's callback";
}

TEST_F(Triggers, ACallbackMovingAControllerDoesNotCutShortTheListBeingDelivered) {
    floor();
    GameObject& volume = staticBox("Volume", {0, 1, 0}, {3, 3, 3}, true);
    Listener& first = listen(volume, "v1");
    listen(volume, "v2");
    GameObject& player = object("Player", {0, 1.08f, 0});
    auto* cc = player.addComponent<CharacterController>();
    listen(player, "p");
    // The move delivers its own hit callbacks while the volume's receivers are still being walked.
    first.onEnter = [cc](Collider&) { cc->move({0, -0.1f, 0}); };
    runFrames(1);
    // The hit follows v1's enter directly because the move runs inside that callback. v2 and the
    // player still get their enter afterwards; if the nested delivery reused the list being
    // walked, they could be lost.
    EXPECT_EQ(log(), (Lines{"v1:enter(Player)", "p:hit(Floor)", "v2:enter(Player)", "p:enter(Volume)",
                            "v1:stay(Player)", "v2:stay(Player)", "p:stay(Volume)"}));
}

TEST_F(Triggers, CharacterControllerTakesPartLikeABody) {
    floor();
    GameObject& volume = staticBox("Volume", {0, 1, 3}, {2, 2, 2}, true);
    listen(volume, "v");
    GameObject& player = object("Player", {0, 1.08f, 0});
    auto* cc = player.addComponent<CharacterController>();
    listen(player, "p");
    // Moves 0.1 m along z per step, with a slight push down onto the floor.
    everyStep([cc] { cc->move(Vector3(0, -0.2f, 5) * 0.02f); }, true);
    // 6 m of travel. The volume covers z 2 to 4, so a capsule of radius 0.5 is inside from 1.5 to
    // 4.5 and has left well before the end.
    runFrames(60);
    int enters = 0, exits = 0, stays = 0;
    const Lines& lines = log();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        enters += lines[i] == "v:enter(Player)";
        exits += lines[i] == "v:exit(Player)";
        stays += lines[i] == "v:stay(Player)";
        if (lines[i] == "v:enter(Player)") {
            // Checked before reading the next line, in case the enter is the last entry of the
            // log.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1], "p:enter(Volume)");
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // 2 m of volume plus the 1 m capsule at 0.1 m a step.
    EXPECT_NEAR(stays, 30, 2);
}

} // namespace
} // namespace physics_test
