// The exit and the fall-out volume through the physics: who sets them off, and what they leave behind.
#include "MechanismFixture.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleEffect.h"
#include "game/mechanisms/Exit.h"
#include "game/player/GameCanvas.h"
#include "game/player/Player.h"

namespace mechanism_test {
namespace {

using engine::GameObject;
using engine::Vector3;

// Drives the exit and fall-out templates by moving objects into them and running frames, so the
// trigger events come from the physics and not from direct calls. Results are read from the shared
// save record, the exit's particle effect and the player's pose. The flag test needs no scene and
// calls markLevelCompleted directly.
class ExitAndFallOut : public MechanismFixture {
protected:
    /// A bare player: the capsule, the Player component and the tag; no controller moves it.
    GameObject& player(Vector3 at) {
        GameObject& p = open().createObject("Player");
        p.setTag("Player");
        p.addComponent<engine::CharacterController>();
        p.addComponent<game::Player>();
        p.transform().setPosition(at);
        return p;
    }
};

TEST_F(ExitAndFallOut, OnlyThePlayerEndsTheLevelAndTheExitsSparksStop) {
    GameObject& exit = fromTemplate("Exit", {0, 0, 0});
    open().createObject("GameCanvas").addComponent<game::GameCanvas>();
    // Parked 50 units along z, so only the visitors placed below reach the exit.
    player({0, 1, 50});
    engine::ParticleEffect* sparks = exit.getComponentInChildren<engine::ParticleEffect>();
    ASSERT_NE(sparks, nullptr);
    frames(2);
    ASSERT_TRUE(sparks->isPlaying());

    struct Visitor {
        const char* tag;
        bool ends;
    };
    // The player comes last because its visit stops the sparks, and the other rows expect them
    // still playing.
    const Visitor visitors[] = {{"Box", false}, {"EnergyBall", false}, {"Untagged", false}, {"Player", true}};
    // A running total, because the record is not reset between visitors: 0, 0, 0, then 1.
    int expected = 0;
    for (const Visitor& v : visitors) {
        SCOPED_TRACE(v.tag);
        GameObject& o = visitor(std::string("Visitor") + v.tag, v.tag);
        // Without gravity the visitor stays at the height it is given while the frames run.
        o.addComponent<engine::RigidBody>()->useGravity = false;
        o.transform().setPosition({0, 1, 0});
        frames(2);
        expected += v.ends ? 1 : 0;
        EXPECT_EQ(game::VantrelGames::ps.numoflevelcompletions, expected);
        EXPECT_EQ(sparks->isPlaying(), !v.ends);
        o.transform().setPosition({0, 1, 20});
        frames(2);
    }
    EXPECT_TRUE(game::VantrelGames::ps.level1completed) << "the level being played is 1 at launch";
    // The bare canvas reports its missing panels; the exit itself has nothing to report.
    for (const std::string& line : logTexts())
        EXPECT_EQ(line.find("Exit"), std::string::npos) << line;
}

TEST_F(ExitAndFallOut, AFlagIsSetOnlyForLevelsTheRecordHas) {
    struct Case {
        int level;
        bool game::PlayerSavings::*flag;
    };
    using game::PlayerSavings;
    const Case cases[] = {{1, &PlayerSavings::level1completed},
                          {7, &PlayerSavings::level7completed},
                          {11, &PlayerSavings::level11completed},
                          {0, nullptr},
                          {12, nullptr}};
    for (const Case& c : cases) {
        game::VantrelGames::ps = PlayerSavings{};
        game::markLevelCompleted(c.level);
        // Comparing whole records also catches a flag set for the wrong level; levels 0 and 12
        // must leave a default record.
        PlayerSavings expected{};
        if (c.flag) expected.*c.flag = true;
        EXPECT_TRUE(game::VantrelGames::ps == expected) << "level " << c.level;
    }
}

TEST_F(ExitAndFallOut, APlayerFallingOutMidCrossingIsBackAtTheStartOnLayerZero) {
    fromTemplate("FallOutVolume", {0, -20, 0});
    GameObject& p = player({3, 1, -2});
    frames(2);
    auto* pl = p.getComponent<game::Player>();
    pl->startpos = {3, 1, -2};
    pl->startrot = engine::math::euler({0, 40, 0});
    p.setLayer(16);
    // Half a unit above the volume's origin at y = -20, and away from the start in x and z too, so
    // the distance check covers all three axes.
    p.transform().setPosition({5, -19.5f, 5});
    frames(1);
    EXPECT_EQ(p.layer(), 0);
    EXPECT_NEAR(glm::length(p.transform().position() - Vector3(3, 1, -2)), 0.0f, 1e-4f);
}

} // namespace
} // namespace mechanism_test
