// The capsule character's sweep-and-slide: ground, walls, steps, slopes, landing, hits.
#include "PhysicsTestScene.h"

#include <cmath>

namespace engine::detail {
namespace {

// spawn() keeps the default skin of CharacterDesc, so the expected positions hold only while that
// default equals this value.
constexpr float kSkin = 0.08f;
// A 2 m capsule standing on y = 0 floats a skin width above it.
constexpr float kStandY = 1.0f + kSkin;

// One character is driven directly through PhysicsScene. walk() feeds the grounded result of the
// last move into the next one, so tests that spawn it already standing set grounded to true first.
class Character : public ::testing::Test {
protected:
    void SetUp() override { floor = addFloor(s); }

    // Replaces id, so walk() and position() follow the newest character while earlier ones stay in
    // the scene.
    PhysicsId spawn(Vector3 at) {
        CharacterDesc d;
        d.position = at;
        id = s.addCharacter(d);
        return id;
    }
    /// One physics step of walking: horizontal speed plus a downward stick speed, as a game would.
    CharacterMoveResult walk(Vector3 velocity, float stick = 10.0f) {
        params.wasGrounded = grounded;
        CharacterMoveResult r = s.moveCharacter(id, Vector3(velocity.x, -stick, velocity.z) * 0.02f, params);
        grounded = (r.flags & kBelow) != 0;
        return r;
    }
    Vector3 position() const { return s.colliderWorldPose(id).position; }

    PhysicsScene s;
    PhysicsId floor = kNoId;
    PhysicsId id = kNoId;
    CharacterMoveParams params;
    bool grounded = false;
};

TEST_F(Character, LandsThenWalksOnFlatGround) {
    spawn({0, 3, 0});
    float vy = 0;
    int steps = 0;
    // The cap of 200 steps makes a missed landing end in the assertion below instead of looping
    // forever.
    while (!grounded && steps++ < 200) {
        vy -= 9.81f * 0.02f;
        params.wasGrounded = grounded;
        const auto r = s.moveCharacter(id, Vector3(0, vy, 0) * 0.02f, params);
        grounded = (r.flags & kBelow) != 0;
        // True at most once, on the landing step, since it also ends the loop.
        if (grounded) {
            EXPECT_EQ(r.flags, kBelow);
            ASSERT_EQ(r.hits.size(), 1u);
            EXPECT_EQ(r.hits[0].collider, floor);
            EXPECT_TRUE(near(r.hits[0].normal, {0, 1, 0}, 1e-3f));
            EXPECT_TRUE(near(r.hits[0].moveDirection, {0, -1, 0}, 1e-4f));
        }
    }
    ASSERT_TRUE(grounded);
    EXPECT_NEAR(position().y, kStandY, 3e-3f);
    for (int i = 0; i < 50; ++i) {
        const auto r = walk({5, 0, 0});
        ASSERT_EQ(r.flags, kBelow) << "step " << i;
    }
    EXPECT_NEAR(position().x, 5.0f, 1e-2f);
    EXPECT_NEAR(position().y, kStandY, 3e-3f);
}

TEST_F(Character, SlidesAlongAWallAndFlagsSides) {
    // box() takes half extents, so a half depth of 0.25 at z = 2 puts the near face at 1.75.
    const PhysicsId wall = addStatic(s, box({5, 2, 0.25f}), {0, 2, 2});
    spawn({0, kStandY, 0});
    grounded = true;
    bool sides = false;
    for (int i = 0; i < 50; ++i) {
        // Into the wall at 45 degrees: only the part along it survives.
        const auto r = walk({3, 0, 3});
        // The character has 1.17 m to go at 0.06 m a step, so the first nineteen or so moves meet
        // no wall; the outer flag shows that contact was made at all.
        if (r.flags & kSides) {
            sides = true;
            EXPECT_TRUE(r.flags & kBelow);
            bool hitWall = false;
            for (const CharacterHit& h : r.hits)
                hitWall = hitWall || (h.collider == wall && near(h.normal, {0, 0, -1}, 1e-3f));
            EXPECT_TRUE(hitWall);
        }
    }
    EXPECT_TRUE(sides);
    // Kept the skin away from the wall face at z = 1.75, and kept sliding along x.
    EXPECT_NEAR(position().z, 1.75f - 0.5f - kSkin, 5e-3f);
    EXPECT_GT(position().x, 2.5f);
}

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};

class Steps : public Character, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, ClimbsLedgesUpToTheStepOffset) {
    const StepCase& c = GetParam();
    // The 5 m half depth around z = 6 puts the front of the ledge at z = 1 and its far end at 11,
    // so a climbing walk of 8 m ends on top.
    addStatic(s, box({5, c.height * 0.5f, 5}), {0, c.height * 0.5f, 6});
    spawn({0, kStandY, 0});
    grounded = true;
    for (int i = 0; i < 100; ++i)
        walk({0, 0, 4});
    if (c.climbs) {
        EXPECT_GT(position().z, 3.0f) << c.name;
        EXPECT_NEAR(position().y, kStandY + c.height, 5e-3f) << c.name;
        EXPECT_TRUE(grounded);
    } else {
        EXPECT_LT(position().z, 1.0f - 0.5f + 1e-2f) << c.name;
        EXPECT_NEAR(position().y, kStandY, 5e-3f) << c.name;
    }
}

// 0.28 passes and 0.34 fails, so the default step offset has to stay between them.
INSTANTIATE_TEST_SUITE_P(PhysicsScene, Steps,
                         ::testing::Values(StepCase{"low", 0.1f, true}, StepCase{"just under", 0.28f, true},
                                           StepCase{"just over", 0.34f, false},
                                           StepCase{"high", 0.45f, false}, StepCase{"wall", 1.5f, false}),
                         [](const auto& info) {
                             // GoogleTest does not accept spaces in parameter names, so "just
                             // under" becomes just_under.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

struct SlopeCase {
    float degrees;
    bool climbs;
};

class Slopes : public Character, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, WalksUpSlopesWithinTheLimit) {
    const SlopeCase& c = GetParam();
    // A ramp rising along +z from z = 2, pivoted about its lower edge.
    const float a = c.degrees * math::kDeg2Rad;
    const Quaternion tilt = math::angleAxis(-c.degrees, {1, 0, 0});
    // At 20 degrees the centre is y = 1.48, z = 6.78: 5 m along the slope and 0.25 m beneath its
    // surface, which puts the lower edge of the top face at floor level.
    const Vector3 centre(0, 5 * std::sin(a) - 0.25f * std::cos(a), 2 + 5 * std::cos(a) + 0.25f * std::sin(a));
    addStatic(s, box({3, 0.25f, 5}), centre, 0, false, tilt);
    spawn({0, kStandY, 0});
    grounded = true;
    for (int i = 0; i < 100; ++i)
        walk({0, 0, 3});
    if (c.climbs) {
        EXPECT_GT(position().y, kStandY + 1.0f) << c.degrees;
        EXPECT_TRUE(grounded) << c.degrees;
    } else {
        EXPECT_LT(position().y, kStandY + 0.35f) << c.degrees;
        EXPECT_LT(position().z, 3.0f) << c.degrees;
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsScene, Slopes,
                         ::testing::Values(SlopeCase{20, true}, SlopeCase{40, true}, SlopeCase{50, false},
                                           SlopeCase{70, false}));

TEST_F(Character, HitsCeilingWhenJumpingAndIsNotPushedByBodies) {
    addStatic(s, box({3, 0.25f, 3}), {0, 3.0f, 0});
    spawn({0, kStandY, 0});
    // The head starts at 2.08 and would end at 3.58, past the ceiling's underside at 2.75, so the
    // centre is stopped at 1.67 instead of 2.58.
    const auto r = s.moveCharacter(id, {0, 1.5f, 0}, params);
    EXPECT_EQ(r.flags, kAbove);
    EXPECT_NEAR(position().y, 2.75f - 1.0f - kSkin, 5e-3f);

    // Away from the ceiling, a cube dropped on the character rests on it; the character stays put.
    spawn({6, kStandY, 0});
    // The cube starts 0.4 m above the head, which is at 2.08, and comes to rest with its centre at
    // 2.28.
    const BodyRef cube = addBody(s, box({0.2f, 0.2f, 0.2f}), {6, kStandY + 1.6f, 0});
    run(s, 100);
    EXPECT_TRUE(near(position(), {6, kStandY, 0}, 1e-5f));
    EXPECT_NEAR(s.bodyPose(cube.body).position.y, kStandY + 1.0f + 0.2f, 0.03f);
}

TEST_F(Character, TriggersSeeTheCharacterAndMovesIgnoreThem) {
    // The volume spans z from 2 to 4, and 60 moves of 0.1 m carry the character right through it
    // to z = 6.
    const PhysicsId volume = addStatic(s, box({1, 1, 1}), {0, 1, 3}, 0, true);
    spawn({0, kStandY, 0});
    grounded = true;
    int enters = 0, exits = 0;
    for (int i = 0; i < 60; ++i) {
        // The trigger events are read after step(), so each move is followed by one.
        walk({0, 0, 5});
        s.step(0.02f);
        for (const TriggerEvent& e : s.triggerEvents()) {
            ASSERT_EQ(e.a, volume);
            ASSERT_EQ(e.b, id);
            enters += e.phase == TriggerPhase::Enter;
            exits += e.phase == TriggerPhase::Exit;
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_NEAR(position().z, 6.0f, 0.02f);
}

TEST_F(Character, PushedOutOfAColliderThatMovedIntoIt) {
    const PhysicsId block = addStatic(s, box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 5});
    spawn({0, kStandY, 0});
    // The block's near face lands at z = 0.3, inside the capsule's 0.5 m radius.
    s.setColliderPose(block, at({0, 0.5f, 0.8f}));
    grounded = true;
    // A walk without horizontal speed still runs the move, which resolves the overlap; being clear
    // of the face means z at or below about -0.2.
    walk({0, 0, 0});
    EXPECT_LT(position().z, 0.8f - 0.5f - 0.5f + 1e-2f);
}

} // namespace
} // namespace engine::detail
