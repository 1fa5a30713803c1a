// What the mechanism templates show, by pixels: a receiver that tells whether it has been powered, a ball
// that glows, a door that shuts its opening and clears it when open.
#include "SceneRenderTest.h"

#include "engine/audio/AudioTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Objects.h"
#include "game/mechanisms/Door.h"
#include "game/mechanisms/EnergyReceiver.h"
#include "game/mechanisms/MechanismTypes.h"

namespace gwtest {
namespace {

// Puts mechanism templates into a rendered scene and judges them by the colour at the centre of
// the frame. place() loads a template by name and instantiates it at a position; the receiver and
// door tests then change its state through its component and read the centre again, while the ball
// is read once.
class MechanismLook : public SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        // The component types are registered before place() loads a template that uses them.
        engine::registerPhysicsTypes();
        engine::registerAudioTypes();
        game::registerMechanismTypes();
    }
    engine::GameObject& place(const std::string& name, engine::Vector3 at,
                              engine::Vector3 euler = {0, 0, 0}) {
        std::string error;
        engine::GameObject* top =
            engine::AssetStore::main().loadTemplate("templates/" + name + ".json", error);
        EXPECT_NE(top, nullptr) << error;
        return engine::instantiate(*top, at, engine::math::euler(euler));
    }
};

float luma(engine::Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

TEST_F(MechanismLook, AReceiverTurnsFromRedToGreenWhenPowered) {
    light({0.3f, -0.5f, 1});
    camera("Eye", {0, 0, -3});
    engine::GameObject& r = place("EnergyReceiver", {0, 0, 0});
    const engine::Color off = centre(frame());
    // Channels are compared with each other rather than with fixed values, so the check is on hue
    // and depends less on how strong the light is.
    EXPECT_GT(off.r, off.g + 0.1f) << "unpowered reads red";
    r.getComponent<game::EnergyReceiver>()->ShowPowered();
    const engine::Color on = centre(frame());
    EXPECT_GT(on.g, on.r + 0.15f) << "powered reads green";
    EXPECT_GT(on.g, on.b + 0.15f);
    EXPECT_GT(luma(on), luma(off));
}

TEST_F(MechanismLook, AnEnergyBallGlowsInTheDark) {
    camera("Eye", {0, 0, -1.5f});
    place("EnergyBall", {0, 0, 0});
    const engine::Color c = centre(frame());
    EXPECT_GT(luma(c), 0.6f) << "bright with no light at all";
    EXPECT_GT(c.b, c.r);
    EXPECT_GT(c.g, c.r);
}

TEST_F(MechanismLook, ADoorShutsItsOpeningAndClearsItWhenOpen) {
    light({0.3f, -0.5f, 1});
    camera("Eye", {0, 1.6f, -6});
    engine::GameObject& d = place("Door", {0, 0, 0});
    const engine::Color shut = centre(frame());
    EXPECT_GT(luma(shut), 0.25f) << "the panels fill the opening";
    // Red well above blue tells the panels from the black background and from a neutral grey.
    EXPECT_GT(shut.r, shut.b + 0.2f);
    d.getComponent<game::Door>()->opening = true;
    // The flag only asks for the door to open; the frames run here give the panels time to leave
    // the centre before it is read.
    runFrames(60);
    const engine::Color open = centre(frame());
    EXPECT_TRUE(colourNear(open, engine::Color(0, 0, 0, 1), 0.02f)) << "the black background shows through";
}

} // namespace
} // namespace gwtest
