// The layer matrix file and the shared physics settings.
#include "PhysicsFixture.h"

#include "engine/core/Log.h"

using namespace engine;

namespace physics_test {
namespace {

TEST(PhysicsSettings, ParsesIgnoredPairsAndRejectsBadFilesWithAReason) {
    struct Case {
        const char* text;
        const char* error; // "" when it parses
    };
    // An empty error marks a text that must parse. The index in a message is the offending pair's,
    // counted from 0. In the last text the stray brace is the 19th character, hence column 19.
    const Case cases[] = {
        {R"({"ignore": [[12, 8], [16, 8]]})", ""},
        {R"({"ignore": []})", ""},
        {R"({})", ""},
        {R"({"ignore": [[12, 8], [3]]})", "ignore[1]: expected two layer numbers from 0 to 31"},
        {R"({"ignore": [[12, 32]]})", "ignore[0]: expected two layer numbers from 0 to 31"},
        {R"({"ignore": [[1.5, 2]]})", "ignore[0]: expected two layer numbers from 0 to 31"},
        {R"({"ignore": {"a": 1}})", "ignore: expected an array of layer pairs"},
        {R"({"ignores": []})", "ignores: unknown field"},
        {R"([1, 2])", "expected an object"},
        {R"({"ignore": [[1, 2]})", "not valid JSON at line 1, column 19: syntax error while parsing array - "
                                   "unexpected '}'; expected ']'"},
    };
    for (const Case& c : cases) {
        std::array<std::uint32_t, 32> m;
        // Starting from zero shows that the parser fills the matrix itself: row 0 is in none of
        // the accepted pairs, so it must come back with all 32 bits set.
        m.fill(0);
        EXPECT_EQ(Physics::parseLayerMatrix(c.text, m), c.error) << c.text;
        if (std::string(c.error).empty()) {
            EXPECT_EQ(m[0], 0xFFFFFFFFu) << c.text;
        }
    }
    std::array<std::uint32_t, 32> m{};
    // A pair clears one bit in each of its two rows, while a layer paired with itself loses its
    // own bit.
    ASSERT_EQ(Physics::parseLayerMatrix(R"({"ignore": [[12, 8], [5, 5]]})", m), "");
    EXPECT_EQ(m[12], ~(1u << 8));
    EXPECT_EQ(m[8], ~(1u << 12));
    EXPECT_EQ(m[5], ~(1u << 5));
    EXPECT_EQ(m[13], 0xFFFFFFFFu);
}

class Settings : public PhysicsFixture {};

TEST_F(Settings, GravityAndLayerChangesReachTheRunningWorld) {
    GameObject& b = ball("Ball", {0, 10, 0}, 0.5f);
    // The ball already exists here. Gaining 5 m/s at 5 m/s² means the 50 frames cover one second.
    Physics::setGravity({0, 0, 5});
    runFrames(50);
    EXPECT_NEAR(b.getComponent<RigidBody>()->velocity().z, 5.0f, 1e-3f);
    EXPECT_NEAR(b.getComponent<RigidBody>()->velocity().y, 0.0f, 1e-4f);
    Physics::setGravity({0, -9.81f, 0});
    // Two more seconds of fall are about 19.6 m, enough to take the ball from y = 10 past the
    // floor's top at 0.
    floor(3);
    Physics::ignoreLayerCollision(3, 0);
    runFrames(100);
    EXPECT_LT(b.transform().position().y, 0.0f) << "fell through the floor";
    // Set as (3, 0) and read as (0, 3): the order of the layers does not matter.
    Physics::ignoreLayerCollision(3, 0, false);
    EXPECT_FALSE(Physics::getIgnoreLayerCollision(0, 3));
}

} // namespace
} // namespace physics_test
