// How walking feels, measured frame by frame: pushing into ledges and walls must come to a dead stop
// (no shaking, no head bob, no footsteps), and the drawn camera must move evenly between physics steps.
#include "PlayerFixture.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Time.h"
#include "engine/scene/DrawnPose.h"

#include <algorithm>
#include <cmath>
#include <string>

using engine::Vector3;
using player_test::PlayerFixture;

namespace {

constexpr float kStep = 0.02f;

/// The player with the shipped template's body and feel values.
class MovementFeel : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        scaledBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
    }
    /// A unit box collider sized by its object's scale, as the levels build their geometry.
    engine::GameObject& scaledBox(const char* name, Vector3 position, Vector3 scale,
                                  Vector3 euler = Vector3(0.0f)) {
        engine::GameObject& o = box(name, position, {1, 1, 1}, euler);
        o.transform().setLocalScale(scale);
        return o;
    }
    void makeShippedPlayer(Vector3 feet) {
        makePlayer(feet);
        cc->radius = 0.4f;
        cc->height = 1.8f;
        cc->stepOffset = 0.35f;
        cc->skinWidth = 0.04f;
        player->transform().setPosition(feet + Vector3(0, 0.9f + 0.04f, 0));
        fpc->m_RunSpeed = 5.0f;
        fpc->m_WalkSpeed = 3.0f;
        fpc->m_RunstepLenghten = 0.7f;
        fpc->m_JumpSpeed = 5.5f;
        fpc->m_UseHeadBob = true;
        fpc->m_HeadBob.HorizontalBobRange = 0.05f;
        fpc->m_HeadBob.VerticalBobRange = 0.07f;
        fpc->m_HeadBob.VerticaltoHorizontalRatio = 2.0f;
        fpc->m_StepInterval = 4.0f;
        camera->transform().setLocalPosition({0, 0.7f, 0});
    }
    /// Faces the camera along a yaw in degrees (0 = +z).
    void face(float yawDegrees) { camera->transform().setLocalEulerAngles({0, yawDegrees, 0}); }
    int footsteps() {
        int n = 0;
        for (const std::string& c : engine::AudioDevice::drainStartedClips())
            n += c == "footstep";
        return n;
    }
};

struct Ledge {
    float height;   // m
    float approach; // degrees between the walk and the ledge's face normal
};

std::string ledgeName(const ::testing::TestParamInfo<Ledge>& info) {
    return "h" + std::to_string(static_cast<int>(std::lround(info.param.height * 100))) + "_a" +
           std::to_string(static_cast<int>(info.param.approach));
}

class LedgeFeel : public MovementFeel, public ::testing::WithParamInterface<Ledge> {};

// Pushing into a ledge too high to step onto stops the player dead: the pose settles to well under a
// millimetre per step, and the head bob and footsteps stop with it. Ledges low enough are climbed.
TEST_P(LedgeFeel, PushingIntoALedgeComesToADeadStop) {
    const Ledge& l = GetParam();
    // The ledge's face at z = 2, running along x, wide and deep enough never to walk round.
    scaledBox("Ledge", {0, l.height * 0.5f, 2 + 10}, {40, l.height, 20});
    makeShippedPlayer({0, 0, 0});
    runFrames(10, kStep);
    face(l.approach);
    stick({0, 0, 1});
    engine::AudioDevice::drainStartedClips();

    const float climbable = cc->stepOffset;
    std::vector<Vector3> feetPerStep, cameraPerStep;
    for (int i = 0; i < 150; ++i) { // 3 s: 1 s to reach the ledge and settle, then 2 s of pushing
        runFrames(1, kStep);
        feetPerStep.push_back(feet());
        cameraPerStep.push_back(camera->transform().localPosition());
        if (i == 49) footsteps();
    }
    if (l.height < climbable) {
        EXPECT_GT(feet().z, 2.5f) << "a low ledge is climbed";
        EXPECT_NEAR(feet().y, 0.94f + l.height, 0.01f);
        return;
    }
    EXPECT_LT(feet().z, 2.0f) << "never gets onto the ledge";
    float worstStep = 0.0f, worstCamera = 0.0f;
    for (std::size_t i = 51; i < feetPerStep.size(); ++i) {
        const Vector3 d = feetPerStep[i] - feetPerStep[i - 1];
        // Along the face it still slides at an angle: what must not shake is the height and the depth.
        worstStep = std::max(worstStep, std::max(std::abs(d.y), std::abs(d.z)));
        worstCamera = std::max(worstCamera, glm::length(cameraPerStep[i] - cameraPerStep[i - 1]));
    }
    EXPECT_LT(worstStep, 1e-3f) << "shakes at the ledge";
    if (l.approach == 0.0f) {
        EXPECT_EQ(glm::length(cc->velocity()), 0.0f);
        EXPECT_LT(worstCamera, 1e-4f) << "the head bob runs on";
        EXPECT_EQ(footsteps(), 0) << "footsteps run on";
    }
}

INSTANTIATE_TEST_SUITE_P(Player, LedgeFeel,
                         ::testing::Values(Ledge{0.3f, 0}, Ledge{0.3f, 30}, Ledge{0.3f, 60}, Ledge{0.34f, 0},
                                           Ledge{0.36f, 0}, Ledge{0.4f, 0}, Ledge{0.4f, 30}, Ledge{0.4f, 60},
                                           Ledge{0.45f, 0}, Ledge{0.45f, 30}, Ledge{0.45f, 60},
                                           Ledge{0.55f, 0}, Ledge{0.55f, 30}, Ledge{0.55f, 60},
                                           Ledge{0.7f, 0}, Ledge{0.7f, 30}, Ledge{0.7f, 60}, Ledge{0.8f, 0},
                                           Ledge{0.8f, 30}, Ledge{0.8f, 60}, Ledge{1.0f, 0}, Ledge{1.0f, 30},
                                           Ledge{1.0f, 60}),
                         ledgeName);

struct Wall {
    const char* name;
    Vector3 size;     // m, the face is size.x wide and size.y high
    float yaw;        // degrees: the direction from the player to the wall
    Vector3 at{0.0f}; // where the player starts (away from the origin floats round more coarsely)
    float gap = 2.0f; // m from the player's start to the face
};

class WallFeel : public MovementFeel, public ::testing::WithParamInterface<Wall> {};

// Walking head-on into a wall, the character does not move, so its speed reads exactly zero: no head bob,
// no footsteps, and nothing creeps while it stands pressed there.
TEST_P(WallFeel, BlockedHeadOnTheSpeedIsExactlyZero) {
    const Wall& w = GetParam();
    const float yaw = w.yaw * engine::math::kDeg2Rad;
    const Vector3 ahead(std::sin(yaw), 0, std::cos(yaw));
    scene().find("Floor")->transform().setLocalScale({20, 1, 20}); // a room's floor, as the levels have
    scaledBox("Wall", w.at + ahead * (w.gap + w.size.z * 0.5f) + Vector3(0, w.size.y * 0.5f, 0), w.size,
              {0, w.yaw, 0});
    makeShippedPlayer(w.at);
    runFrames(10, kStep);
    face(w.yaw);
    stick({0, 0, 1});
    runFrames(50, kStep); // reach the wall and settle
    const Vector3 restFeet = feet();
    const Vector3 restCamera = camera->transform().localPosition();
    EXPECT_NEAR(glm::dot(restFeet - w.at, ahead), w.gap - 0.4f - 0.04f, 5e-3f) << w.name;
    footsteps();
    int moving = 0;
    for (int i = 0; i < 100; ++i) {
        runFrames(1, kStep);
        moving += cc->velocity() != Vector3(0.0f);
    }
    EXPECT_EQ(moving, 0) << w.name << ": steps with a speed against the wall";
    EXPECT_EQ(feet(), restFeet) << w.name << ": creeps";
    EXPECT_EQ(camera->transform().localPosition(), restCamera) << w.name << ": the head bobs";
    EXPECT_EQ(footsteps(), 0) << w.name;
    EXPECT_TRUE(cc->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Player, WallFeel,
                         ::testing::Values(Wall{"thin", {6, 3, 0.2f}, 0}, Wall{"large_block", {8, 8, 8}, 0},
                                           Wall{"large_block_yawed", {8, 8, 8}, 37},
                                           Wall{"tall_yawed", {4, 20, 1}, -120},
                                           Wall{"narrow", {1.2f, 2.5f, 1}, 90},
                                           Wall{"behind", {8, 8, 8}, 200},
                                           Wall{"room_block", {6, 4, 6}, 0, {0, 0, -6}, 3},
                                           Wall{"room_block_shifted", {6, 4, 6}, 0, {-0.7f, 0, -6}, 3},
                                           Wall{"room_block_yawed", {8, 3, 8}, 143, {-5.7f, 0, 4.1f}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FrameRate {
    const char* name;
    float dt; // s per frame
};

class FrameFeel : public MovementFeel, public ::testing::WithParamInterface<FrameRate> {};

// At any display rate, walking at a constant speed moves the drawn camera every frame by nearly the same
// distance, though the character only moves in physics steps; its simulated pose still moves by steps.
TEST_P(FrameFeel, TheDrawnCameraMovesEvenlyEveryFrame) {
    const FrameRate& r = GetParam();
    makeShippedPlayer({0, 0, -20});
    runFrames(10, kStep);
    stick({0, 0, 1});
    runFrames(30, kStep); // up to the top speed
    ASSERT_NEAR(fpc->currentSpeed(), fpc->m_RunSpeed, 1e-4f);

    const engine::Transform& eye = camera->transform();
    Vector3 drawn = engine::DrawnPose::position(eye);
    Vector3 simulated = feet();
    float shortest = 1e9f, longest = 0.0f, total = 0.0f;
    int stalled = 0;
    const int frames = static_cast<int>(std::lround(1.0f / r.dt)); // one second
    for (int i = 0; i < frames; ++i) {
        runFrames(1, r.dt);
        const Vector3 nowDrawn = engine::DrawnPose::position(eye);
        const float d = glm::length(nowDrawn - drawn);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
        total += d;
        stalled += feet() == simulated;
        drawn = nowDrawn;
        simulated = feet();
    }
    const float mean = total / static_cast<float>(frames);
    EXPECT_NEAR(mean, fpc->m_RunSpeed * r.dt, 0.05f * fpc->m_RunSpeed * r.dt) << r.name;
    EXPECT_GT(shortest, 0.0f) << r.name << ": a frame with no motion";
    EXPECT_LT((longest - shortest) / mean, 0.1f) << r.name << ": uneven from frame to frame";
    if (r.dt < kStep) {
        EXPECT_GT(stalled, 0) << r.name << ": the simulated pose moves only in steps";
    }
    // What game logic sees is the step pose: a step behind is what is drawn.
    EXPECT_NE(engine::DrawnPose::position(player->transform()), feet()) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Player, FrameFeel,
                         ::testing::Values(FrameRate{"hz60", 1.0f / 60}, FrameRate{"hz90", 1.0f / 90},
                                           FrameRate{"hz120", 1.0f / 120}, FrameRate{"hz50", 0.02f},
                                           FrameRate{"hz20", 0.05f}, FrameRate{"hz144", 1.0f / 144}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
