// Live portal views drawn headless: what the player sees through a portal, how it follows the player's
// camera, nested views, what a view must never show, and the surface shader's overlay.
#include "AllocationCounter.h"
#include "SceneFixture.h"
#include "tests/render/RenderTestContext.h"
#include "tests/render/RenderTestUtil.h"

#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"
#include "engine/render/Skybox.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Clone.h"
#include "engine/scene/DrawnPose.h"
#include "engine/scene/Objects.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"
#include "game/portals/PortalTypes.h"
#include "game/state/VantrelGames.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using engine::Camera;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Quaternion;
using engine::Vector3;
using game::PortalManager;
using gwtest::colourNear;

const Color kRoomA{1, 0, 0}; // the far wall of room A, seen through portal B
const Color kWallA{0, 0, 1}; // the wall portal A is on
const Color kWallB{0, 1, 0}; // the wall portal B is on
const Color kMarker{1, 1, 0};
const Color kIntruder{1, 0, 1}; // what a view must not show
const Color kProbe{0, 1, 1};

std::string sourceAssets() {
    return testing_support::testData("../../../assets");
}

/// Pixels of `image` close to `colour`, and their centre.
struct Blob {
    int count = 0;
    float x = 0, y = 0;
};
Blob find(const Image& image, Color colour, float tolerance = 0.1f) {
    Blob b;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (colourNear(image.pixel(x, y), colour, tolerance)) {
                ++b.count;
                b.x += static_cast<float>(x);
                b.y += static_cast<float>(y);
            }
    if (b.count) {
        b.x = b.x / static_cast<float>(b.count) + 0.5f;
        b.y = b.y / static_cast<float>(b.count) + 0.5f;
    }
    return b;
}

class PortalRenderTest : public testing_support::SceneFixture {
protected:
    void SetUp() override {
        std::string error;
        m_context = gwtest::renderContext(&error);
        ASSERT_NE(m_context, nullptr) << error;
        m_context->makeCurrent();
        m_context->resize(kWidth, kHeight);
        SceneFixture::SetUp();
        engine::registerRenderTypes();
        engine::registerPhysicsTypes();
        game::registerPortalTypes();
        engine::AssetStore::setMainRoot(sourceAssets());
        engine::Shader::setAssetsFolder(sourceAssets());
        engine::Graphics::endFrame();
        engine::Graphics::endFrame();
    }

    std::shared_ptr<engine::Material> unlit(Color colour) {
        auto m = std::make_shared<engine::Material>(engine::Shader::find("Unlit/Color"), "Unlit");
        m->setColor(colour);
        return m;
    }
    GameObject& box(const std::string& name, Vector3 position, Vector3 size, Color colour,
                    Quaternion rotation = engine::math::identity()) {
        GameObject& o = scene().createObject(name);
        o.transform().setWorldPose(position, rotation);
        o.transform().setLocalScale(size);
        o.addComponent<engine::MeshFilter>()->mesh = engine::primitives::cube();
        o.addComponent<engine::MeshRenderer>()->materials = {unlit(colour)};
        return o;
    }

    /// The pair from the game's template, roots placed, both live; a player whose camera is the main one.
    void makePair(Vector3 rootA, Quaternion rotA, Vector3 rootB, Quaternion rotB) {
        std::string error;
        GameObject* top = engine::AssetStore::main().loadTemplate("templates/Portals.json", error);
        ASSERT_NE(top, nullptr) << error;
        GameObject& portals = engine::instantiate(*top, scene());
        rootAObject = &portals.transform().find("Portal1")->gameObject();
        rootBObject = &portals.transform().find("Portal2")->gameObject();
        rootAObject->transform().setWorldPose(rootA, rotA);
        rootBObject->transform().setWorldPose(rootB, rotB);
        surfaceA = &rootAObject->transform().find("Portal1Surface")->gameObject();
        surfaceB = &rootBObject->transform().find("Portal2Surface")->gameObject();
        pmA = surfaceA->getComponent<PortalManager>();
        pmB = surfaceB->getComponent<PortalManager>();
        pmA->tarnickputted = pmB->tarnickputted = true;
        pmA->tarnickactive = pmB->tarnickactive = true;

        GameObject& player = scene().createObject("Player");
        player.setTag("Player");
        GameObject& cam = scene().createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setParent(&player.transform(), false);
        mainCamera = cam.addComponent<Camera>();
        mainCamera->nearClipPlane = 0.01f;
        mainCamera->clearFlags = engine::CameraClearFlags::SolidColor;
        mainCamera->backgroundColor = Color(0, 0, 0, 1);
    }

    /// Two rooms far apart: room A with a red far wall in front of portal A, room B where the player looks
    /// at portal B from a few metres. Both portals face -Z, each 0.1 out of its wall.
    void makeTwoRooms() {
        makePair({0, 1.5f, 0}, engine::math::identity(), {50, 1.5f, 0}, engine::math::identity());
        box("Wall A", {0, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallA);
        box("Room A", {0, 1.5f, -12}, {40, 30, 1}, kRoomA);
        box("Wall B", {50, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallB);
        mainCamera->transform().setWorldPose({50, 1.5f, -3}, engine::math::identity());
    }

    /// Where the main camera would be if portal B were portal A: the pose the view is drawn from.
    void mirroredPose(Vector3& position, Quaternion& rotation) const {
        const engine::Transform& a = surfaceA->transform();
        const engine::Transform& b = surfaceB->transform();
        const Quaternion half = engine::math::angleAxis(180, {0, 1, 0});
        const engine::Transform& eye = mainCamera->transform();
        position = a.position() +
                   a.rotation() * (half * (glm::inverse(b.rotation()) * (eye.position() - b.position())));
        rotation = a.rotation() * half * glm::inverse(b.rotation()) * eye.rotation();
    }

    /// An ordinary camera at the mirrored pose, with the main camera's projection, drawing into the screen.
    Camera& referenceCamera() {
        Vector3 p;
        Quaternion r;
        mirroredPose(p, r);
        GameObject& o = scene().createObject("Reference");
        o.transform().setWorldPose(p, r);
        Camera* c = o.addComponent<Camera>();
        c->setEnabled(false);
        c->nearClipPlane = 0.01f;
        c->fieldOfView = mainCamera->fieldOfView;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = Color(0, 0, 0, 1);
        return *c;
    }

    Image frames(int n) {
        runFrames(n, 0.02f);
        return engine::Graphics::readPixels();
    }
    Color centre(const Image& image) const { return image.pixel(kWidth / 2, kHeight / 2); }

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    engine::HeadlessGlContext* m_context = nullptr;
    GameObject* rootAObject = nullptr;
    GameObject* rootBObject = nullptr;
    GameObject* surfaceA = nullptr;
    GameObject* surfaceB = nullptr;
    PortalManager* pmA = nullptr;
    PortalManager* pmB = nullptr;
    Camera* mainCamera = nullptr;
};

TEST_F(PortalRenderTest, PortalShowsTheOtherRoomAndTheWallAroundIt) {
    makeTwoRooms();
    const Image image = frames(4);
    EXPECT_TRUE(colourNear(centre(image), kRoomA));
    // Inside the oval, off centre.
    EXPECT_TRUE(colourNear(image.pixel(kWidth / 2 + 10, kHeight / 2 + 25), kRoomA));
    for (auto [x, y] :
         {std::pair{5, 5}, std::pair{kWidth - 5, kHeight / 2}, std::pair{kWidth / 2 - 40, kHeight / 2}})
        EXPECT_TRUE(colourNear(image.pixel(x, y), kWallB)) << x << ", " << y;
    // Besides the main camera's, one render: portal A's camera draws the view that B shows. Portal A is out
    // of sight, so the view it would show is not drawn; and a drawn image becomes the view by a swap, never
    // a copy.
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 2);
    EXPECT_EQ(engine::Graphics::lastFrame().textureCopies, 0);
}

// A view costs nothing while its surface is out of sight or seen from behind, and is drawn twice in its
// first frame back (so that what it shows nested is not stale), then once a frame.
TEST_F(PortalRenderTest, AViewIsDrawnOnlyWhileItsSurfaceIsSeenFromTheFront) {
    makeTwoRooms();
    struct Case {
        const char* what;
        Vector3 eye;
        Vector3 euler;
        int renders; // camera renders in the frame, the main camera's included
    };
    const Case cases[] = {
        {"in sight", {50, 1.5f, -3}, {0, 0, 0}, 2},
        {"looking away", {50, 1.5f, -3}, {0, 180, 0}, 1},
        {"first frame back", {50, 1.5f, -3}, {0, 0, 0}, 3},
        {"second frame back", {50, 1.5f, -3}, {0, 0, 0}, 2},
        {"off to the side", {50, 1.5f, -3}, {0, 70, 0}, 1},
        {"behind its wall", {50, 1.5f, 3}, {0, 180, 0}, 1},
        {"in the hollow behind the surface, passing through", {50, 1.5f, 0.05f}, {0, 0, 0}, 3},
    };
    frames(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mainCamera->transform().setWorldPose(c.eye, engine::math::euler(c.euler));
        frames(1);
        EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, c.renders);
    }
    // Not live for a frame: stale too.
    pmA->tarnickactive = pmB->tarnickactive = false;
    frames(1);
    pmA->tarnickactive = pmB->tarnickactive = true;
    mainCamera->transform().setWorldPose({50, 1.5f, -3}, engine::math::identity());
    frames(1);
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 3);
}

// A marker in room A lands on screen where a camera at the mirrored pose sees it, as through a window.
TEST_F(PortalRenderTest, TheViewMovesWithTheMainCameraAsAWindowWould) {
    makeTwoRooms();
    box("Marker", {0.3f, 1.8f, -4}, Vector3(0.25f), kMarker);
    const std::pair<Vector3, Vector3> eyes[] = {
        {{50, 1.5f, -3}, {0, 0, 0}},
        {{50.5f, 1.7f, -2.5f}, {4, -8, 0}},
        {{49.4f, 1.2f, -4}, {-3, 6, 0}},
    };
    for (const auto& [position, euler] : eyes) {
        SCOPED_TRACE(engine::math::toString(position));
        mainCamera->transform().setWorldPose(position, engine::math::euler(euler));
        const Image image = frames(3);
        const Blob seen = find(image, kMarker);
        ASSERT_GT(seen.count, 4);
        Camera& reference = referenceCamera();
        const Vector3 expected = reference.worldToScreenPoint({0.3f, 1.8f, -4});
        EXPECT_NEAR(seen.x, expected.x, 1.5f);
        EXPECT_NEAR(seen.y, expected.y, 1.5f);
        engine::destroyImmediate(reference.gameObject());
    }
}

// Between physics steps the player is drawn between its last two step poses; the view through the portal
// is drawn from that same pose, so the two agree: a marker seen through the portal and one seen directly
// both land where a camera at the drawn pose puts them.
TEST_F(PortalRenderTest, ThePortalViewFollowsTheDrawnCameraBetweenPhysicsSteps) {
    makeTwoRooms();
    box("Marker", {0.3f, 1.8f, -4}, Vector3(0.25f), kMarker);
    box("Probe", {51.2f, 2.6f, 0}, Vector3(0.25f), kProbe); // on wall B, seen directly
    engine::Transform& player = mainCamera->transform().parent()->gameObject().transform();
    mainCamera->transform().setLocalPosition(Vector3(0.0f));
    mainCamera->transform().setLocalRotation(engine::math::identity());
    player.setWorldPose({50, 1.5f, -3}, engine::math::identity());
    runFrames(1, 0.02f); // a physics step, in which the player walks a metre to the right
    player.setPosition({51, 1.5f, -3});
    engine::DrawnPose::recordStepMotion(player, {50, 1.5f, -3}, engine::math::identity());
    runFrames(1, 0.01f); // half way to the next step
    ASSERT_NEAR(engine::DrawnPose::position(mainCamera->transform()).x, 50.5f, 1e-4f);
    const Image image = engine::Graphics::readPixels();

    const engine::Transform& a = surfaceA->transform();
    const engine::Transform& b = surfaceB->transform();
    const Quaternion half = engine::math::angleAxis(180, {0, 1, 0});
    const Vector3 eye = engine::DrawnPose::position(mainCamera->transform());
    GameObject& o = scene().createObject("Reference");
    o.transform().setPosition(a.position() +
                              a.rotation() * (half * (glm::inverse(b.rotation()) * (eye - b.position()))));
    o.transform().setRotation(a.rotation() * half * glm::inverse(b.rotation()));
    Camera* through = o.addComponent<Camera>();
    through->setEnabled(false);
    through->nearClipPlane = 0.01f;
    through->fieldOfView = mainCamera->fieldOfView;
    GameObject& d = scene().createObject("Direct");
    d.transform().setPosition(eye);
    Camera* direct = d.addComponent<Camera>();
    direct->setEnabled(false);
    direct->nearClipPlane = 0.01f;
    direct->fieldOfView = mainCamera->fieldOfView;

    const Blob marker = find(image, kMarker);
    ASSERT_GT(marker.count, 4);
    const Vector3 throughAt = through->worldToScreenPoint({0.3f, 1.8f, -4});
    EXPECT_NEAR(marker.x, throughAt.x, 1.5f);
    EXPECT_NEAR(marker.y, throughAt.y, 1.5f);
    const Blob probe = find(image, kProbe);
    ASSERT_GT(probe.count, 4);
    const Vector3 directAt = direct->worldToScreenPoint({51.2f, 2.6f, 0});
    EXPECT_NEAR(probe.x, directAt.x, 1.5f);
    EXPECT_NEAR(probe.y, directAt.y, 1.5f);
}

// Whatever stands between the virtual camera and portal A (A's wall, and anything behind it) stays out.
TEST_F(PortalRenderTest, NothingBehindThePartnersWallShows) {
    makeTwoRooms();
    box("Intruder", {0, 1.5f, 1.2f}, Vector3(1.0f), kIntruder);
    const Image image = frames(4);
    EXPECT_TRUE(colourNear(centre(image), kRoomA));
    EXPECT_EQ(find(image, kIntruder).count, 0);
    EXPECT_EQ(find(image, kWallA).count, 0);

    // An ordinary camera at the same pose does see it: it is in the line of sight.
    Camera& reference = referenceCamera();
    reference.targetTexture = std::make_shared<engine::RenderTexture>(kWidth, kHeight, 24);
    reference.render();
    EXPECT_TRUE(
        colourNear(gwtest::centre(engine::Graphics::readPixels(reference.targetTexture.get())), kIntruder));
}

TEST_F(PortalRenderTest, LayerFourAndExcludedLayersNeverShowInAView) {
    makeTwoRooms();
    GameObject& probe = box("Probe", {-0.3f, 1.3f, -5}, Vector3(0.6f), kProbe);
    GameObject& marker = scene().createObject("Switch");
    EXPECT_GT(find(frames(4), kProbe).count, 10); // on layer 0 it shows through the portal

    probe.setLayer(4);
    EXPECT_EQ(find(frames(2), kProbe).count, 0);

    probe.setLayer(9);
    pmA->PortalFunctionality.ExcludedObjsFromRender = {{nullptr, 9}};
    EXPECT_GT(find(frames(2), kProbe).count, 10); // an entry without Obj excludes nothing
    pmA->PortalFunctionality.ExcludedObjsFromRender = {{&marker, 9}};
    EXPECT_EQ(find(frames(2), kProbe).count, 0);

    // The main camera itself draws layer 4.
    GameObject& near = box("Near", {51.2f, 1.5f, -1}, Vector3(0.3f), kProbe);
    near.setLayer(4);
    EXPECT_GT(find(frames(1), kProbe).count, 10);
}

TEST_F(PortalRenderTest, EnableRenderFalseHidesThatSurfaceAndStopsThePartnersRenders) {
    makeTwoRooms();
    frames(3);
    pmB->PortalSettings.EnableRender = false;
    const Image image = frames(2);
    EXPECT_TRUE(colourNear(centre(image), kWallB)); // portal B's surface is gone
    // Portal A no longer renders the view that B would show, and nothing else is in sight.
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 1);
    // Seen from room A, portal A still shows room B, drawn by B's camera.
    box("Marker B", {50.2f, 1.6f, -4}, Vector3(0.5f), kMarker);
    mainCamera->transform().setWorldPose({0, 1.5f, -3}, engine::math::identity());
    const Image fromA = frames(2);
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 2);
    EXPECT_GT(find(fromA, kMarker).count, 10);
}

// Portals facing each other across one room: portal B shows A's view, which holds B, which shows A's view
// again. Each level is framed by a thin yellow rim behind B.
TEST_F(PortalRenderTest, FacingPortalsNestLevelAfterLevel) {
    m_context->resize(480, 360);
    auto ringsAfterFirstFrames = [&](int steps) {
        const Quaternion turned = engine::math::angleAxis(180, {0, 1, 0});
        makePair({0, 1.5f, 0}, engine::math::identity(), {0, 1.5f, -6}, turned);
        pmA->ViewSettings.Recursion.Steps = steps;
        pmB->ViewSettings.Recursion.Steps = steps;
        box("Wall A", {0, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallA);
        box("Wall B", {0, 1.5f, -6.2f}, {12, 8, 0.2f}, kWallB);
        GameObject& rim = scene().createObject("Rim");
        rim.transform().setWorldPose({0, 1.5f, -6.05f}, turned);
        rim.transform().setLocalScale({1.5f * 1.25f, 1.5f * 1.25f, 0.1f});
        rim.addComponent<engine::MeshFilter>()->mesh = engine::primitives::builtin("portal");
        rim.addComponent<engine::MeshRenderer>()->materials = {unlit(kMarker)};
        mainCamera->transform().setWorldPose({0, 1.5f, -2}, turned);
        // Setting up takes one pass, and a surface may pass before its partner has a texture; after that
        // each frame adds `steps` fresh levels.
        const Image image = frames(4);
        int rings = 0;
        bool inRing = false;
        for (int x = 0; x < image.width / 2; ++x) {
            const bool yellow = colourNear(image.pixel(x, image.height / 2), kMarker, 0.3f);
            if (yellow && !inRing) ++rings;
            inRing = yellow;
        }
        engine::SceneManager::instance().unloadAll();
        engine::SceneManager::instance().createScene("Test");
        return rings;
    };
    // The levels drawn this frame and, below the deepest, the last image laid onto the nested surface: the
    // rims repeat down the tunnel with one step as with three.
    EXPECT_GE(ringsAfterFirstFrames(1), 4);
    EXPECT_GE(ringsAfterFirstFrames(3), 4);
}

/// Pixels darker than `level` in every channel: holes where a nested view was never drawn.
int blackPixels(const Image& image, float level = 0.04f) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Color c = image.pixel(x, y);
            n += c.r < level && c.g < level && c.b < level ? 1 : 0;
        }
    return n;
}

// Facing portals in a closed room where nothing is black: every nested surface shows a view (fresh for the
// levels drawn this frame, a smaller copy of the last view below the deepest), never the clear colour.
TEST_F(PortalRenderTest, FacingPortalsShowNoBlackNestedSurfaceAtOneAndThreeSteps) {
    m_context->resize(480, 360);
    struct Case {
        int steps;
        int frames;
    };
    for (const Case c : {Case{1, 3}, Case{1, 12}, Case{3, 2}, Case{3, 12}}) {
        SCOPED_TRACE(testing::Message() << "Steps " << c.steps << ", frame " << c.frames);
        const Quaternion turned = engine::math::angleAxis(180, {0, 1, 0});
        makePair({0, 1.5f, 0}, engine::math::identity(), {0.4f, 1.5f, -6}, turned);
        pmA->ViewSettings.Recursion.Steps = pmB->ViewSettings.Recursion.Steps = c.steps;
        box("Wall A", {0, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallA);
        box("Wall B", {0, 1.5f, -6.2f}, {12, 8, 0.2f}, kWallB);
        box("Floor", {0, -0.6f, -3}, {12, 0.2f, 8}, Color(0.5f, 0.5f, 0.5f));
        box("Ceiling", {0, 4.2f, -3}, {12, 0.2f, 8}, Color(0.8f, 0.8f, 0.8f));
        box("Left", {-3, 1.5f, -3}, {0.2f, 8, 8}, kRoomA);
        box("Right", {3, 1.5f, -3}, {0.2f, 8, 8}, kMarker);
        mainCamera->transform().setWorldPose({0.2f, 1.6f, -2}, turned);
        // A probe behind the player shows only through the portals, once per nested level.
        const Vector3 probe{0.35f, 1.9f, -0.5f};
        box("Probe", probe, Vector3(0.15f), kProbe);
        const Image image = frames(c.frames);
        if (std::getenv("GW_RENDER_SHOTS"))
            engine::Graphics::saveScreenshot("/tmp/gw_facing_" + std::to_string(c.steps) + "_" +
                                             std::to_string(c.frames) + ".png");
        EXPECT_EQ(blackPixels(image), 0);
        // Each freshly drawn level shows the probe where a camera carried through the pair once more sees
        // it: the nested surface is a window into the next level, not a picture.
        for (int level = 0; level < c.steps; ++level) {
            Camera& reference = referenceCamera(); // the main camera's pose carried through once more
            const Vector3 expected = reference.worldToScreenPoint(probe);
            EXPECT_TRUE(colourNear(image.pixel(static_cast<int>(expected.x), static_cast<int>(expected.y)),
                                   kProbe, 0.1f))
                << "level " << level << " at " << expected.x << ", " << expected.y;
            mainCamera->transform().setWorldPose(reference.transform().position(),
                                                 reference.transform().rotation());
            engine::destroyImmediate(reference.gameObject());
        }
        engine::SceneManager::instance().unloadAll();
        engine::SceneManager::instance().createScene("Test");
    }
}

// The background seen through a portal is the one the main view shows in that direction: the scene's sky
// (or the camera's own), or the portal's PairedPortalSkybox where it is set.
TEST_F(PortalRenderTest, SkyThroughAPortalIsTheMainViewsSkyInThatDirection) {
    auto redSky = std::make_shared<engine::Material>(engine::Shader::find("Skybox/Procedural"), "Red sky");
    redSky->setColor("_SkyTint", Color(0.9f, 0.2f, 0.1f));
    redSky->setColor("_HorizonColor", Color(0.9f, 0.7f, 0.3f));
    for (const bool ownSky : {false, true}) {
        SCOPED_TRACE(ownSky ? "PairedPortalSkybox" : "scene sky");
        // Portal A faces a quarter turn away from B and has open air in front of it.
        makePair({0, 1.5f, 0}, engine::math::euler({0, 90, 0}), {50, 1.5f, 0}, engine::math::identity());
        box("Wall B", {50, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallB);
        mainCamera->clearFlags = engine::CameraClearFlags::Skybox;
        mainCamera->transform().setWorldPose({50.3f, 1.2f, -3}, engine::math::euler({-12, 4, 0}));
        if (ownSky) pmB->PairedPortalSkybox = redSky;
        const Image image = frames(4);

        Camera& reference = referenceCamera();
        reference.clearFlags = engine::CameraClearFlags::Skybox;
        if (ownSky) reference.gameObject().addComponent<engine::Skybox>()->material = redSky;
        reference.targetTexture = std::make_shared<engine::RenderTexture>(kWidth, kHeight, 24);
        // The reference stands behind portal A, which it must not see from the back.
        surfaceA->getComponent<engine::MeshRenderer>()->setEnabled(false);
        reference.render();
        surfaceA->getComponent<engine::MeshRenderer>()->setEnabled(true);
        const Image expected = engine::Graphics::readPixels(reference.targetTexture.get());
        if (std::getenv("GW_RENDER_SHOTS"))
            engine::Graphics::saveScreenshot(std::string("/tmp/gw_sky_") + (ownSky ? "own" : "scene") +
                                             ".png");
        for (auto [x, y] : {std::pair{kWidth / 2, kHeight / 2}, std::pair{kWidth / 2 - 8, kHeight / 2 + 20},
                            std::pair{kWidth / 2 + 6, kHeight / 2 - 20}}) {
            EXPECT_FALSE(colourNear(image.pixel(x, y), kWallB)) << x << ", " << y; // inside the portal
            EXPECT_TRUE(colourNear(image.pixel(x, y), expected.pixel(x, y), 0.03f)) << x << ", " << y;
        }
        engine::SceneManager::instance().unloadAll();
        engine::SceneManager::instance().createScene("Test");
    }
}

// Each portal is framed by a rim in its own chosen colour, and the rim of the portal a view looks out of
// never shows in that view.
TEST_F(PortalRenderTest, EachPortalsRimShowsItsChosenColour) {
    const game::PlayerSavings saved = game::VantrelGames::ps;
    game::VantrelGames::ps.selectedcolor1 = 3;
    game::VantrelGames::ps.selectedcolor2 = 7;
    makeTwoRooms();
    auto* table = rootAObject->transform().parent()->gameObject().getComponent<game::PortalColors>();
    const Color first = table->colors[3], second = table->colors[7];
    const Image seenB = frames(4);
    if (std::getenv("GW_RENDER_SHOTS")) engine::Graphics::saveScreenshot("/tmp/gw_rim_b.png");
    EXPECT_GT(find(seenB, second, 0.05f).count, 150);
    EXPECT_EQ(find(seenB, first, 0.05f).count, 0);
    // A ring around the portal's centre.
    const Blob ring = find(seenB, second, 0.05f);
    EXPECT_NEAR(ring.x, kWidth / 2.0f, 2.0f);
    EXPECT_NEAR(ring.y, kHeight / 2.0f, 2.0f);

    mainCamera->transform().setWorldPose({0, 1.5f, -3}, engine::math::identity());
    const Image seenA = frames(2);
    EXPECT_GT(find(seenA, first, 0.05f).count, 150);
    EXPECT_EQ(find(seenA, second, 0.05f).count, 0);
    game::VantrelGames::ps = saved;
}

// With hard shadows the main view and the view it shows share one shadow map fitted to both; the shadows
// seen through the portal are those an ordinary camera at the view's pose sees with its own map.
TEST_F(PortalRenderTest, ShadowsInAViewShareTheFramesMapAndLookAsAnOrdinaryCamerasDo) {
    m_context->resize(320, 240);
    // Both portals on one wall of one room, 8 apart; the player looks at B, which shows the floor before A.
    makePair({0, 1.5f, 0}, engine::math::identity(), {8, 1.5f, 0}, engine::math::identity());
    box("Wall", {4, 1.5f, 0.2f}, {20, 8, 0.2f}, kWallB);
    box("Far wall", {4, 1.5f, -12}, {40, 30, 1}, kRoomA);
    auto matte = std::make_shared<engine::Material>(engine::Shader::find("Standard"), "Matte");
    matte->setFloat("_Glossiness", 0.0f);
    GameObject& floor = box("Floor", {4, -0.1f, -5}, {20, 0.2f, 10}, kRoomA);
    floor.getComponent<engine::MeshRenderer>()->materials = {matte};
    GameObject& caster = box("Caster", {0.2f, 1.0f, -3.5f}, {0.6f, 0.6f, 0.6f}, kRoomA);
    caster.getComponent<engine::MeshRenderer>()->materials = {matte};
    GameObject& sun = scene().createObject("DLight");
    sun.transform().setRotation(engine::math::lookRotation(glm::normalize(Vector3(0.2f, -1, 0.3f))));
    auto* light = sun.addComponent<engine::Light>();
    light->shadows = engine::LightShadows::Hard;
    mainCamera->transform().setWorldPose({8, 2.2f, -2}, engine::math::euler({20, 0, 0}));

    const Image image = frames(4);
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 2);
    EXPECT_EQ(engine::Graphics::lastFrame().shadowMaps, 1);
    if (std::getenv("GW_RENDER_SHOTS")) engine::Graphics::saveScreenshot("/tmp/gw_view_shadow.png");

    // An ordinary camera at the view's pose, with its own shadow map, cut at the wall as the view is.
    Camera& reference = referenceCamera();
    reference.setProjectionMatrix(pmA->PortalCamObjs[0]->getComponent<Camera>()->projectionMatrix());
    reference.targetTexture = std::make_shared<engine::RenderTexture>(320, 240, 24);
    surfaceA->getComponent<engine::MeshRenderer>()->setEnabled(false);
    reference.render();
    EXPECT_EQ(engine::Graphics::currentFrame().shadowMaps, 1);
    const Image expected = engine::Graphics::readPixels(reference.targetTexture.get());
    // Inside the oval: the same picture, shadow edges allowed to move by a texel or so.
    int compared = 0, differing = 0, shadowed = 0;
    for (int y = 70; y < 170; ++y)
        for (int x = 140; x < 180; ++x) {
            if (colourNear(image.pixel(x, y), kWallB)) continue;
            ++compared;
            differing += colourNear(image.pixel(x, y), expected.pixel(x, y), 0.06f) ? 0 : 1;
            shadowed +=
                expected.pixel(x, y).r < 0.5f && colourNear(image.pixel(x, y), expected.pixel(x, y), 0.06f);
        }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(shadowed, 50); // the shadow is in the picture
    EXPECT_LT(differing, compared / 50) << differing << " of " << compared;
}

TEST_F(PortalRenderTest, DistortionOverlayChangesThePortalOnlyWhenEnabled) {
    makeTwoRooms();
    const Image plain = frames(4);
    auto& d = pmB->ViewSettings.Distorsion;
    d.Pattern = engine::procedural::builtin("checker");
    d.Color = Color(0, 0, 1, 1);
    d.Tiling = 4;
    const Image stillPlain = frames(1);
    EXPECT_EQ(stillPlain.pixels, plain.pixels);

    d.EnableDistorsion = true;
    const Image overlaid = frames(1);
    int changedInside = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
        for (int x = kWidth / 2 - 10; x < kWidth / 2 + 10; ++x)
            changedInside += overlaid.pixel(x, y) == plain.pixel(x, y) ? 0 : 1;
    EXPECT_GT(changedInside, 200);
    for (auto [x, y] : {std::pair{3, 3}, std::pair{kWidth - 3, kHeight - 3}, std::pair{10, kHeight / 2}})
        EXPECT_EQ(overlaid.pixel(x, y), plain.pixel(x, y));
}

// Once warm, a frame allocates nothing: not the frame loop, not physics, and not a live pair's views.
TEST_F(PortalRenderTest, LiveViewsAllocateNothingOnceWarm) {
    makeTwoRooms();
    pmA->ViewSettings.Recursion.Steps = 3;
    pmB->ViewSettings.Recursion.Steps = 3;
    auto allocationsOver20Frames = [&](bool live) {
        pmA->tarnickactive = pmB->tarnickactive = live;
        runFrames(30, 0.02f);
        const std::size_t before = testing_support::allocationCount();
        runFrames(20, 0.02f);
        return testing_support::allocationCount() - before;
    };
    const std::size_t idle = allocationsOver20Frames(false);
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 1);
    const std::size_t live = allocationsOver20Frames(true);
    // Portal A's first level only: B is not in its view, so no deeper level shows, and A is out of sight.
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 2);
    EXPECT_EQ(engine::Graphics::lastFrame().textureCopies, 0);
    EXPECT_EQ(idle, 0u);
    EXPECT_EQ(live, 0u);

    // Facing portals, three levels deep, with a shared shadow map: nothing either.
    engine::SceneManager::instance().unloadAll();
    engine::SceneManager::instance().createScene("Test");
    const Quaternion turned = engine::math::angleAxis(180, {0, 1, 0});
    makePair({0, 1.5f, 0}, engine::math::identity(), {0.3f, 1.5f, -6}, turned);
    pmA->ViewSettings.Recursion.Steps = pmB->ViewSettings.Recursion.Steps = 3;
    box("Wall A", {0, 1.5f, 0.2f}, {12, 8, 0.2f}, kWallA);
    box("Wall B", {0, 1.5f, -6.2f}, {12, 8, 0.2f}, kWallB);
    GameObject& sun = scene().createObject("DLight");
    sun.transform().setRotation(engine::math::lookRotation(glm::normalize(Vector3(0.2f, -1, 0.3f))));
    sun.addComponent<engine::Light>()->shadows = engine::LightShadows::Hard;
    mainCamera->transform().setWorldPose({0.1f, 1.6f, -2}, turned);
    EXPECT_EQ(allocationsOver20Frames(true), 0u);
    EXPECT_EQ(engine::Graphics::lastFrame().cameraRenders, 4);
    EXPECT_EQ(engine::Graphics::lastFrame().shadowMaps, 1);
}

} // namespace
