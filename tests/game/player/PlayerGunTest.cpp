// The gun's placement rule, the level timer's text, the held cube's look and the level interface's hold on
// the shipped templates, in small scenes built in code.
#include "PlayerFixture.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/ui/UiTypes.h"
#include "game/player/Bullet.h"
#include "game/player/Player.h"
#include "game/player/PlayerTypes.h"
#include "game/portals/PortalTypes.h"
#include "game/shell/ShellTypes.h"
#include "game/state/VantrelGames.h"

#include <algorithm>
#include <cmath>
#include <string>

using engine::Vector3;

namespace {

// Minutes, two-digit seconds and hundredths: "2:5.5" would read as two minutes fifty.
TEST(GameCanvasTimeText, MinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Rounding to hundredths has to come before the split into minutes: 59.999 s rounds to 6000
    // hundredths and reads "1:00.00", where splitting first would give "0:60.00". A negative time
    // shows as zero.
    const Case cases[] = {{0.0f, "0:00.00"},      {65.0f, "1:05.00"},   {125.5f, "2:05.50"},
                          {59.5f, "0:59.50"},     {5.25f, "0:05.25"},   {600.0f, "10:00.00"},
                          {14.52014f, "0:14.52"}, {59.999f, "1:00.00"}, {3599.0f, "59:59.00"},
                          {-1.0f, "0:00.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(game::GameCanvas::timeText(c.seconds), c.text) << c.seconds;
}

// The portal's forward points into the surface, against the normal. On walls and slopes its top is
// world up flattened into the surface. On floors and ceilings world up runs along the normal and
// leaves nothing to flatten, so the shot's travel is flattened instead.
TEST(BulletPortalPose, FacesIntoTheSurfaceUprightOnWallsTopAlongTheShotOnFloorsAndCeilings) {
    struct Case {
        const char* what;
        Vector3 normal; // out of the surface, towards the shooter
        Vector3 travel;
        Vector3 up; // expected top of the portal
    };
    const float s = std::sqrt(0.5f);
    // For the slope, world up less its part along the normal is (0, 1, 0) - s * (0, s, -s) = (0,
    // 0.5, 0.5), which points along (0, s, s). The eastward shot (2, -1, 0) loses its y and gives
    // (1, 0, 0). A shot straight down leaves nothing in the floor, and the top is then expected at
    // +z.
    const Case cases[] = {
        {"wall facing south", {0, 0, -1}, {0.2f, -0.1f, 1}, {0, 1, 0}},
        {"wall facing west, shot from below", {-1, 0, 0}, {1, 0.6f, 0}, {0, 1, 0}},
        {"sloped wall", {0, s, -s}, {0, 0, 1}, {0, s, s}},
        {"floor shot northwards", {0, 1, 0}, {0, -0.5f, 1}, {0, 0, 1}},
        {"floor shot eastwards", {0, 1, 0}, {2, -1, 0}, {1, 0, 0}},
        {"ceiling shot westwards", {0, -1, 0}, {-1, 1, 0}, {-1, 0, 0}},
        {"floor shot straight down", {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 position;
        engine::Quaternion rotation;
        game::Bullet::portalPose({1, 2, 3}, c.normal, c.travel, position, rotation);
        const Vector3 forward = rotation * engine::math::kForward, up = rotation * engine::math::kUp;
        EXPECT_NEAR(glm::dot(forward, -c.normal), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(up, c.up), 1.0f, 1e-5f);
        // The portal stands 0.1 off the surface: on a floor, the hit at (1, 2, 3) gives (1, 2.1,
        // 3).
        EXPECT_NEAR(glm::length(position - (Vector3(1, 2, 3) + c.normal * 0.1f)), 0.0f, 1e-5f);
        EXPECT_FALSE(std::isnan(rotation.w));
    }
}

class PlayerGunTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        engine::ui::registerUiTypes();
        game::registerPortalTypes();
        game::registerPlayerTypes();
        game::registerShellTypes();
        engine::AssetStore::setMainRoot(GW_BUILD_ASSET_DIR);
        game::VantrelGames::resetForLaunch();
    }
    // Reads the pending lines without using them up, so a test can ask for one text after another.
    // A count also covers the test's earlier steps unless engine::Log::clear() came between.
    std::vector<std::string> logged(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& l : engine::Log::pending())
            if (l.text.find(part) != std::string::npos) out.push_back(l.text);
        return out;
    }
};

TEST_F(PlayerGunTest, AHeldCubeIsHalfTransparentAndADroppedOneOpaque) {
    floor();
    makePlayer();
    game::Player* gun = player->addComponent<game::Player>();
    engine::GameObject& cube = box("Cube", {0, 0.25f, 1.6f}, {0.5f, 0.5f, 0.5f});
    cube.setTag("Box");
    cube.setLayer(13);
    cube.addComponent<engine::RigidBody>();
    cube.addComponent<engine::MeshFilter>()->mesh = engine::primitives::builtin("cube");
    auto* renderer = cube.addComponent<engine::MeshRenderer>();
    auto shared = std::make_shared<engine::Material>(engine::Shader::find("Standard"), "Cube");
    shared->setColor({0.2f, 0.4f, 0.6f, 1.0f});
    renderer->setSharedMaterial(shared);
    runFrames(2);
    // The cube sits low in front of the player, so the view tilts down to bring it under the aim
    // before Grab().
    camera->transform().setLocalEulerAngles({45, 0, 0});
    runFrames(1);

    gc->Grab();
    ASSERT_EQ(gun->objectgrabbed.get(), &cube);
    // Read through material(), not the shared one: holding the cube may change only the renderer's
    // own copy, where alpha 1 becomes 0.5 and the colour stays.
    const engine::Color held = renderer->material()->color();
    EXPECT_FLOAT_EQ(held.a, 0.5f);
    EXPECT_FLOAT_EQ(held.b, 0.6f);
    EXPECT_FLOAT_EQ(shared->color().a, 1.0f) << "other users of the material keep theirs";

    runFrames(1);
    gc->Grab(); // drops it wherever the player looks
    EXPECT_FALSE(gun->objectgrabbed);
    EXPECT_FLOAT_EQ(renderer->material()->color().a, 1.0f);
    EXPECT_EQ(cube.layer(), 13);
}

TEST_F(PlayerGunTest, ALevelWithoutTheNamedObjectsSaysSoOnceEachAndLeavesTheTemplateAlone) {
    std::string error;
    // Loaded before the level starts but not placed in it, so the template's own "LevelEnd"
    // already exists while the level looks for one.
    engine::GameObject* tpl = engine::AssetStore::main().loadTemplate("templates/GameCanvas.json", error);
    ASSERT_TRUE(tpl) << error;
    floor();
    makePlayer(); // no guns, no "Running", "LevelEnd", labels, light or portals in this level
    player->addComponent<game::Player>();
    runFrames(2);

    // The quotes belong to the searched text and keep one name from matching inside a longer one.
    // One line each after two frames means the lookups do not report again per frame.
    for (const char* name : {"Running", "LevelEnd", "TapToContinueText", "TimeText", "DLight", "Portals",
                             "PortalGun0", "PortalGun9"})
        EXPECT_EQ(logged("'" + std::string(name) + "'").size(), 1u) << name;

    gc->ToLevelEnd();
    gc->ShootPortal(0);
    gc->Grab();
    gc->OpenSettings();
    gc->ShadowsToggled();
    runFrames(2);
    EXPECT_TRUE(gc->levelended);
    EXPECT_EQ(game::GameCanvas::timeText(gc->time), "0:00.04");

    // The template's own level-end panel was never found, so a level that has it starts with it hidden.
    engine::Transform* end = game::VantrelGames::FindDeepChild(&tpl->transform(), "LevelEnd");
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->gameObject().activeSelf());
    engine::GameObject& copy = engine::instantiate(*tpl, scene());
    EXPECT_FALSE(game::VantrelGames::FindDeepChild(&copy.transform(), "LevelEnd")->gameObject().activeSelf());
    // The template and its copy now both hold a "LevelEnd", and both are inactive. The lookup by
    // name has to give the one in the scene.
    EXPECT_EQ(game::VantrelGames::FindInActiveObjectByName("LevelEnd"),
              &game::VantrelGames::FindDeepChild(&copy.transform(), "LevelEnd")->gameObject());
}

} // namespace

namespace {

TEST_F(PlayerGunTest, ALevelWithoutAPlayerOrAMuzzleSaysSoAndKeepsRunning) {
    struct Case {
        const char* what;
        bool withPlayer;
        const char* line;
    };
    const Case cases[] = {
        {"no player", false, "No object tagged 'Player' in the scene"},
        {"guns without a muzzle", true, "No object named 'BulletStart' below 'PortalGun0'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new scene and then an emptied log, so the count of one below cannot
        // include lines from the case before.
        engine::SceneManager::instance().createScene(c.what);
        engine::Log::clear();
        floor();
        makePlayer();
        if (c.withPlayer) {
            player->addComponent<game::Player>();
            // All ten guns exist but have no children, so the lookup of the gun succeeds and the
            // one for its muzzle fails.
            for (int n = 0; n < 10; ++n)
                scene()
                    .createObject("PortalGun" + std::to_string(n))
                    .transform()
                    .setParent(&camera->transform(), false);
        } else {
            // The player object stays in the scene; only the lookup by tag comes up empty.
            player->setTag("Untagged");
        }
        runFrames(2);
        EXPECT_EQ(logged(c.line).size(), 1u);
        gc->ShootPortal(1);
        gc->Grab();
        gc->ToLevelEnd();
        runFrames(2);
        EXPECT_TRUE(gc->levelended);
    }
}

} // namespace
