// A scene that leaves a mechanism's part, source or clip unassigned, or tags an object without the
// component the tag promises: one log line naming the object, and the game goes on.
#include "MechanismFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/RigidBody.h"
#include "game/mechanisms/ActualButton.h"
#include "game/mechanisms/CubeDestroyer.h"
#include "game/mechanisms/CubeGenerator.h"
#include "game/mechanisms/Door.h"
#include "game/mechanisms/EnergyBall.h"
#include "game/mechanisms/EnergyReceiver.h"
#include "game/mechanisms/EnergyShooter.h"
#include "game/mechanisms/Exit.h"
#include "game/mechanisms/MovingPlatform.h"
#include "game/mechanisms/NewCubeTrigger.h"
#include "game/mechanisms/PlayerDestroyer.h"
#include "game/mechanisms/PressureButton.h"
#include "game/mechanisms/RisingPlatform.h"

#include <functional>

namespace mechanism_test {
namespace {

using engine::GameObject;

// Plays a table of incomplete scenes and requires that each logs exactly one known line while the
// rest of the mechanism keeps working. A row's function builds its scene through the fixture's
// public helpers, triggers the fault, and may check what must still happen. The single test at the
// end walks the table, rebuilding the fixture before each row and draining the log after it, so
// rows share neither scene nor log lines.
class MechanismFaults : public MechanismFixture {};

// One row of the table; play receives the fixture by reference because the table exists outside
// any test instance.
struct FaultCase {
    const char* name;
    /// Builds the broken scene, then plays what reaches the fault (frames are run around it).
    std::function<void(MechanismFixture&)> play;
    /// The one expected log line.
    std::string line;
};

// Adds a Door component with its id and tag but assigns none of its parts or its audio source,
// unlike a door loaded from the template.
GameObject& doorWithoutParts(MechanismFixture& f, const char* name, int id) {
    GameObject& d = f.open().createObject(name);
    d.setTag("Door");
    d.addComponent<game::Door>()->id = id;
    return d;
}

const FaultCase kCases[] = {
    {"DoorWithoutPartsOrSource",
     [](MechanismFixture& f) {
         GameObject& d = doorWithoutParts(f, "Gate", 0);
         f.frames(2);
         // Opening and sound are both requested, so the missing leaves and the missing source are
         // each reached; one line must still list all four names.
         d.getComponent<game::Door>()->opening = true;
         d.getComponent<game::Door>()->PlayDoorAudio();
         f.frames(20);
     },
     "Gate: Door: door, doorleft, doorright, audiosource not assigned"},
    {"SwitchWithoutSourceOrClips",
     [](MechanismFixture& f) {
         GameObject& sw = f.fromTemplate("FloorSwitch");
         auto* pb = sw.getComponent<game::PressureButton>();
         // Cleared after the template has loaded but before the first frame, so the component
         // never runs with them assigned.
         pb->audiosource = nullptr;
         pb->pressaudio = nullptr;
         GameObject& door = f.fromTemplate("Door", {0, 0, 5});
         door.setTag("Door");
         f.frames(2);
         GameObject& cube = f.visitor("Crate", "Box");
         auto* plate = sw.transform().find("Plate")->gameObject().getComponent<game::ActualButton>();
         MechanismFixture::enter(*plate, cube);
         // The cube leaves again before any frame runs, so the switch ends released and the door
         // must not be opening.
         MechanismFixture::leave(*plate, cube);
         f.frames(5);
         EXPECT_TRUE(door.getComponent<game::Door>()->opening == false);
     },
     "FloorSwitch: PressureButton: audiosource, pressaudio not assigned"},
    {"PlateWithoutASwitchAbove",
     [](MechanismFixture& f) {
         GameObject& plate = f.open().createObject("LonePlate");
         auto* button = plate.addComponent<game::ActualButton>();
         f.frames(2);
         GameObject& cube = f.visitor("Crate", "Box");
         MechanismFixture::enter(*button, cube);
         MechanismFixture::leave(*button, cube);
         // Enter, leave, enter leaves the plate pressed, so it must rest at kPressedY, and the
         // repeated press must not log the fault again.
         MechanismFixture::enter(*button, cube);
         f.frames(5);
         EXPECT_NEAR(plate.transform().localPosition().y, game::ActualButton::kPressedY, 1e-6)
             << "it still sinks";
     },
     "LonePlate: ActualButton: no PressureButton on the plate or above it"},
    {"DoorTagWithoutDoor",
     [](MechanismFixture& f) {
         GameObject& sw = f.fromTemplate("FloorSwitch");
         GameObject& fake = f.open().createObject("Shutter");
         // Carries the tag without the component, so a search by tag finds it alongside the real
         // door.
         fake.setTag("Door");
         GameObject& real = f.fromTemplate("Door", {0, 0, 5});
         real.setTag("Door");
         f.frames(2);
         GameObject& cube = f.visitor("Crate", "Box");
         auto* plate = sw.transform().find("Plate")->gameObject().getComponent<game::ActualButton>();
         MechanismFixture::enter(*plate, cube);
         MechanismFixture::leave(*plate, cube);
         // Ends on a press, so the real door must be opening, while the second press meets the
         // shutter again without a second line.
         MechanismFixture::enter(*plate, cube);
         f.frames(2);
         EXPECT_TRUE(real.getComponent<game::Door>()->opening) << "the real door still opens";
     },
     "Shutter: tagged \"Door\" but has no Door"},
    {"EmitterWithoutMuzzleOrTemplate",
     [](MechanismFixture& f) {
         GameObject& e = f.open().createObject("Emitter");
         e.addComponent<game::EnergyShooter>();
         f.frames(5);
         // A shot asked for by hand after five frames have already run; both missing references
         // must still appear in one line only.
         e.getComponent<game::EnergyShooter>()->Shoot();
         f.frames(5);
     },
     "Emitter: EnergyShooter: ShootStart child, energyballTemplate not assigned"},
    {"ReceiverTagWithoutReceiver",
     [](MechanismFixture& f) {
         GameObject& ball = f.fromTemplate("EnergyBall");
         GameObject& target = f.visitor("Target", "EnergyReceiver");
         // Far from the ball at the origin, so the contact comes only from the enter call below.
         target.transform().setPosition({0, 0, 50});
         f.frames(2);
         MechanismFixture::enter(*ball.getComponent<game::EnergyBall>(), target);
         f.frames(2);
         // The lookup by name works because fromTemplate names the copy after its template.
         EXPECT_EQ(f.open().find("EnergyBall"), nullptr) << "the ball is still removed";
     },
     "Target: tagged \"EnergyReceiver\" but has no EnergyReceiver"},
    {"PlatformTagWithoutPlatform",
     [](MechanismFixture& f) {
         GameObject& ball = f.fromTemplate("EnergyBall");
         GameObject& receiver = f.fromTemplate("EnergyReceiver", {0, 0, 3});
         // Has the tag only; the receiver must get past it and still raise the real platform.
         f.open().createObject("Slab").setTag("RisingPlatform");
         GameObject& riser = f.fromTemplate("RisingPlatform", {5, 0, 0});
         f.frames(2);
         MechanismFixture::enter(*ball.getComponent<game::EnergyBall>(), receiver);
         f.frames(2);
         // The platform starts at z = 0, so any z above 0.01 shows that it has moved.
         EXPECT_GT(riser.transform().position().z, 0.01f) << "the real platform still rises";
     },
     "Slab: tagged \"RisingPlatform\" but has no RisingPlatform"},
    {"DispenserWithoutDoorsOrTemplate",
     [](MechanismFixture& f) {
         GameObject& g = f.open().createObject("Hopper");
         g.setTag("CubeGenerator");
         g.addComponent<game::CubeGenerator>();
         f.frames(150);
         // Asks again after 150 frames, so a request by hand must not repeat the report.
         g.getComponent<game::CubeGenerator>()->NewCube();
         f.frames(150);
     },
     "Hopper: CubeGenerator: CGDoorL child, CGDoorR child, cubeTemplate not assigned"},
    {"BoxWithoutRigidBodyDuringAWakeUp",
     [](MechanismFixture& f) {
         f.fromTemplate("CubeGenerator", {0, 3, 0}).setTag("CubeGenerator");
         // The visitor helper adds a collider but no RigidBody, which is exactly what this row
         // needs.
         f.visitor("Statue", "Box");
         f.frames(150);
     },
     "Statue: tagged \"Box\" but has no RigidBody"},
    {"RequestWithNoDispenser",
     [](MechanismFixture& f) {
         GameObject& request = f.fromTemplate("NewCubeTrigger");
         GameObject& player = f.visitor("Walker", "Player");
         f.frames(2);
         MechanismFixture::enter(*request.getComponent<game::NewCubeTrigger>(), player);
         // The second request finds no dispenser either and must stay silent.
         MechanismFixture::enter(*request.getComponent<game::NewCubeTrigger>(), player);
         f.frames(2);
     },
     "NewCubeTrigger: no active object tagged \"CubeGenerator\" to ask for a cube"},
    {"RemovalWithNoDispenser",
     [](MechanismFixture& f) {
         GameObject& removal = f.fromTemplate("CubeDestroyer", {5, 0, 0});
         GameObject& cube = f.visitor("Crate", "Box");
         GameObject& other = f.visitor("Crate2", "Box");
         f.frames(2);
         MechanismFixture::enter(*removal.getComponent<game::CubeDestroyer>(), cube);
         // Two different cubes are removed, so the fault is met twice but logged once.
         MechanismFixture::enter(*removal.getComponent<game::CubeDestroyer>(), other);
         f.frames(2);
         EXPECT_EQ(f.open().find("Crate"), nullptr) << "the cube is removed all the same";
     },
     "CubeDestroyer: no active object tagged \"CubeGenerator\" to ask for a cube"},
    {"ExitWithoutCanvas",
     [](MechanismFixture& f) {
         GameObject& exit = f.fromTemplate("Exit");
         GameObject& player = f.visitor("Walker", "Player");
         f.frames(2);
         MechanismFixture::enter(*exit.getComponent<game::Exit>(), player);
         f.frames(2);
         // The count is exactly 1 because SetUp resets the game state before each row.
         EXPECT_EQ(game::VantrelGames::ps.numoflevelcompletions, 1) << "the level is still counted";
     },
     "Exit: Exit: no active \"GameCanvas\" with a GameCanvas to end the level"},
    {"PlayerTagWithoutPlayer",
     [](MechanismFixture& f) {
         GameObject& fall = f.fromTemplate("FallOutVolume");
         GameObject& walker = f.visitor("Walker", "Player");
         walker.transform().setPosition({1, 2, 3});
         f.frames(2);
         MechanismFixture::enter(*fall.getComponent<game::PlayerDestroyer>(), walker);
         // Repeats the fall to prove the report comes once; the exact position comparison then
         // shows that neither call moved the walker.
         MechanismFixture::enter(*fall.getComponent<game::PlayerDestroyer>(), walker);
         EXPECT_EQ(walker.transform().position(), engine::Vector3(1, 2, 3));
     },
     "Walker: tagged \"Player\" but has no Player"},
};

TEST_F(MechanismFaults, ABrokenSceneLogsOneLineNamingTheObjectAndPlaysOn) {
    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp for this test and will call TearDown after it, so
        // tearing down first keeps the pairs balanced: the last SetUp here is matched by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        c.play(*this);
        // Draining empties the log, so the next row does not see these lines; logTexts also leaves
        // out the "Saving" messages, which would upset the count.
        const std::vector<std::string> lines = logTexts();
        // A wrong count ends the whole test, leaving later rows unplayed, because front() below
        // needs at least one line. A wrong text only records a failure and the loop goes on.
        ASSERT_EQ(lines.size(), 1u) << c.name << (lines.empty() ? "" : ": " + lines.front());
        EXPECT_EQ(lines.front(), c.line);
    }
}

} // namespace
} // namespace mechanism_test
