// The scene renderer through its components: projection and placement, culling masks, camera order,
// render textures on request, sorting, sky, lighting and shadows, frame figures.
#include "SceneRenderTest.h"
#include "ScratchDir.h"

#include "engine/render/Graphics.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Skybox.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace engine;
using gwtest::colourNear;

// Tests place their own cameras through the helper, which clears to black, so a black pixel means
// nothing was drawn there.
class CameraRenderTest : public gwtest::SceneRenderTest {};

TEST_F(CameraRenderTest, ObjectsLandWhereWorldToScreenPointPutsThem) {
    Camera& cam = camera("Main Camera", {0, 0, 0});
    // The points differ in depth as well as in direction, so an error in the perspective divide
    // shows and not just one in the axes.
    const Vector3 places[] = {{0, 0, 6}, {2, 0, 6}, {-2, 1, 6}, {0, -1.5f, 4}, {3, 1, 10}};
    for (const Vector3& p : places) {
        SCOPED_TRACE(math::toString(p));
        // The marker must stay larger than a pixel, as the lookup below truncates to whole pixels.
        // At depth 10 a 60 degree view is about 11.5 units high over 64 pixels, so a cube of 0.3
        // is still about 1.7 pixels wide.
        GameObject& marker = shape("Marker", p, Vector3(0.3f), unlit(Color(1, 0, 0)));
        const Image image = frame();
        const Vector3 screen = cam.worldToScreenPoint(p);
        // The z of a screen point holds the depth in front of the camera; screenToWorldPoint needs
        // it to find the way back.
        ASSERT_GT(screen.z, 0);
        const Color at = image.pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
        EXPECT_TRUE(colourNear(at, Color(1, 0, 0)));
        // The point maps back where it came from.
        EXPECT_TRUE(math::approx(cam.screenToWorldPoint(screen), p, 1e-3f));
        // Removed at once, so that a marker left from an earlier place cannot supply the red pixel
        // for the next one.
        scene().destroyImmediate(marker);
    }
    // +X is to the right of a camera looking along +Z, +Y up.
    EXPECT_GT(cam.worldToScreenPoint({2, 0, 6}).x, 48.0f);
    // 48 and 32 are the middle of the 96 by 64 screen; y grows upwards.
    EXPECT_GT(cam.worldToScreenPoint({0, 1, 6}).y, 32.0f);
}

TEST_F(CameraRenderTest, DefaultsFollowTheConventions) {
    // Made by hand because the camera() helper overwrites the clear flags and background colour
    // checked here.
    GameObject& o = scene().createObject("Cam");
    Camera& c = *o.addComponent<Camera>();
    EXPECT_EQ(c.fieldOfView, 60.0f);
    EXPECT_EQ(c.nearClipPlane, 0.3f);
    EXPECT_EQ(c.farClipPlane, 1000.0f);
    EXPECT_EQ(c.orthographicSize, 5.0f);
    EXPECT_EQ(c.clearFlags, CameraClearFlags::Skybox);
    EXPECT_EQ(c.cullingMask.value, 0xffffffffu);
    EXPECT_EQ(c.rect, Vector4(0, 0, 1, 1));
    EXPECT_EQ(c.backgroundColor, Color(0.192f, 0.302f, 0.475f, 0.0f));
    // Aspect follows the screen, then a target texture, until set.
    EXPECT_FLOAT_EQ(c.aspect(), 96.0f / 64.0f);
    c.targetTexture = std::make_shared<RenderTexture>(50, 100, 16);
    EXPECT_FLOAT_EQ(c.aspect(), 0.5f);
    // A value set by hand wins over the texture's 50 / 100; resetting falls back to the texture's
    // 0.5, not to the screen's 1.5, because the target is still assigned.
    c.setAspect(2.0f);
    EXPECT_FLOAT_EQ(c.aspect(), 2.0f);
    c.resetAspect();
    EXPECT_FLOAT_EQ(c.aspect(), 0.5f);
}

TEST_F(CameraRenderTest, TheCullingMaskDropsLayers) {
    Camera& cam = camera("Main Camera", {0, 0, 0});
    GameObject& cube = shape("Cube", {0, 0, 5}, Vector3(1), unlit(Color(0, 1, 0)));
    cube.setLayer(4);
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 1, 0)));
    // Clears bit 4 alone and leaves the other 31 set, so the same cube shows again once it moves
    // to layer 5.
    cam.cullingMask = LayerMask(~(1u << 4));
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 0, 0)));
    cube.setLayer(5);
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 1, 0)));
}

TEST_F(CameraRenderTest, ScreenCamerasDrawInDepthOrderThenInTheOrderTheyWereMade) {
    // Both cubes fill the same place and stay apart only by layer: red keeps layer 0 and blue gets
    // layer 8, so the colour on screen tells which camera drew last.
    shape("Red", {0, 0, 5}, Vector3(1), unlit(Color(1, 0, 0)));
    GameObject& blue = shape("Blue", {0, 0, 5}, Vector3(1), unlit(Color(0, 0, 1)));
    blue.setLayer(8);
    Camera& a = camera("A", {0, 0, 0});
    Camera& b = camera("B", {0, 0, 0});
    a.cullingMask = LayerMask(1u << 0);
    b.cullingMask = LayerMask(1u << 8);
    // Both clear the screen: whichever draws last is what shows.
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 0, 1))); // equal depths: B was made later
    // Depth 1 against 0 moves A behind B in the order, although it was made first; B then takes
    // the last place back with 2.
    a.depth = 1;
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(1, 0, 0)));
    b.depth = 2;
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 0, 1)));
    b.setEnabled(false);
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(1, 0, 0)));
    // The disabled camera has to be skipped altogether, not drawn first and covered by A's clear.
    EXPECT_EQ(Graphics::lastFrame().cameraRenders, 1);
}

TEST_F(CameraRenderTest, DisabledCamerasRenderIntoTheirTextureOnlyOnRequest) {
    shape("Cube", {0, 0, 5}, Vector3(1), unlit(Color(1, 1, 0)));
    Camera& main = camera("Main Camera", {0, 0, 0});
    main.gameObject().setTag("MainCamera");
    Camera& view = camera("View", {0, 0, 0});
    auto texture = std::make_shared<RenderTexture>(32, 32, 24);
    view.targetTexture = texture;
    // Disabling takes the camera out of the frame loop; render() below still works on it.
    view.setEnabled(false);
    view.backgroundColor = Color(0, 0, 1, 1);

    frame();
    EXPECT_EQ(Graphics::lastFrame().cameraRenders, 1); // only the screen camera
    // Blue or yellow here would mean that the disabled camera had drawn during the frame.
    EXPECT_TRUE(colourNear(gwtest::centre(Graphics::readPixels(texture.get())), Color(0, 0, 0)));

    view.render();
    // The request came after the frame ended, so it counts towards the current frame and not the
    // last one.
    EXPECT_EQ(Graphics::currentFrame().cameraRenders, 1);
    const Image image = Graphics::readPixels(texture.get());
    EXPECT_TRUE(colourNear(gwtest::centre(image), Color(1, 1, 0)));
    // The cube's front face at depth 4.5 covers only about a fifth of the view's half height, so a
    // corner pixel shows the clear colour.
    EXPECT_TRUE(colourNear(image.pixel(1, 1), Color(0, 0, 1))); // its own clear colour
    EXPECT_EQ(Camera::main(), &main);
}

TEST_F(CameraRenderTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    Camera& untagged = camera("Untagged", {0, 0, 0});
    Camera& first = camera("First", {0, 0, 0});
    Camera& second = camera("Second", {0, 0, 0});
    first.gameObject().setTag("MainCamera");
    second.gameObject().setTag("MainCamera");
    (void)untagged;
    EXPECT_EQ(Camera::main(), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    first.setEnabled(true); // re-enabled: made first, so main again
    EXPECT_EQ(Camera::main(), &first);
    // Switching off the game object must count like disabling the component. The untagged camera
    // is still enabled, yet it is no substitute, so the result is null.
    second.gameObject().setActive(false);
    first.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraRenderTest, TransparentQueuesDrawBackToFrontAfterOpaque) {
    camera("Main Camera", {0, 0, 0});
    auto far = std::make_shared<Material>(Shader::find("Unlit/Transparent"));
    far->setColor(Color(1, 0, 0, 0.5f));
    auto near = std::make_shared<Material>(Shader::find("Unlit/Transparent"));
    near->setColor(Color(0, 0, 1, 0.5f));
    // Made near first, so only sorting can put the far one underneath.
    shape("Near", {0, 0, 4}, Vector3(1), near, "quad");
    // Three times as wide, so that it lies behind the near quad at the centre despite the greater
    // distance.
    shape("Far", {0, 0, 6}, Vector3(3), far, "quad");
    // Red at half alpha over black gives (0.5, 0, 0); blue over that gives half of it plus half
    // blue, (0.25, 0, 0.5). The other order would swap the two values.
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0.25f, 0, 0.5f)));
    // A higher queue draws later whatever its distance.
    far->setRenderQueue(3100);
    // Blue goes first now and gives (0, 0, 0.5), then red halves it and adds its own 0.5. This
    // also needs the near quad to leave depth unwritten, or the far one would be rejected behind
    // it.
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0.5f, 0, 0.25f)));
    // An opaque wall in front hides both: opaque draws first and writes depth.
    shape("Wall", {0, 0, 3}, Vector3(0.5f), unlit(Color(0, 1, 0)), "quad");
    // Blending does not reach this pixel: both quads lie behind the depth the wall wrote and fail
    // the depth test.
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 1, 0)));
}

TEST_F(CameraRenderTest, SkyboxClearDrawsTheSceneSkyOrTheCamerasOwn) {
    // Looks almost straight up; the small z keeps the direction from being parallel to the Y axis,
    // where a look rotation has no definite roll.
    Camera& cam = camera("Main Camera", {0, 0, 0}, {0, 1, 0.01f});
    cam.clearFlags = CameraClearFlags::Skybox;
    // The built-in sky is blue above.
    const Color up = gwtest::centre(frame());
    EXPECT_GT(up.b, up.r + 0.2f);

    auto green = std::make_shared<Material>(Shader::find("Skybox/Procedural"));
    green->setColor("_SkyTint", Color(0, 1, 0));
    // Set for the whole scene and left in place, so the red sky below has to win over it and not
    // merely fill a gap.
    scene().system<RenderSystem>().setSkybox(green);
    const Color sceneSky = gwtest::centre(frame());
    EXPECT_GT(sceneSky.g, sceneSky.b + 0.2f);

    auto red = std::make_shared<Material>(Shader::find("Skybox/Procedural"));
    red->setColor("_SkyTint", Color(1, 0, 0));
    cam.gameObject().addComponent<Skybox>()->material = red;
    const Color own = gwtest::centre(frame());
    EXPECT_GT(own.r, own.g + 0.2f);
}

TEST_F(CameraRenderTest, FrameFiguresCountDrawsTrianglesRendersAndCopies) {
    camera("Main Camera", {0, 0, 0});
    shape("A", {-1, 0, 5}, Vector3(0.5f), unlit(Color(1, 0, 0)));
    shape("B", {1, 0, 5}, Vector3(0.5f), unlit(Color(1, 0, 0)));
    shape("Behind", {0, 0, -5}, Vector3(0.5f), unlit(Color(1, 0, 0))); // culled
    frame();
    // The figures of the frame just drawn are in lastFrame(), as the frame loop has closed it by
    // now.
    FrameStats s = Graphics::lastFrame();
    EXPECT_EQ(s.cameraRenders, 1);
    EXPECT_EQ(s.drawCalls, 2);
    // Two visible cubes of 12 triangles each; the one behind the camera adds neither a draw call
    // nor triangles.
    EXPECT_EQ(s.triangles, 24);
    EXPECT_EQ(s.textureCopies, 0);

    RenderTexture a(8, 8, 0), b(8, 8, 0);
    // Done between frames, so the copy counts towards the frame still open and shows in
    // lastFrame() only after the next frame() closes it.
    Graphics::copyTexture(a, b);
    frame();
    EXPECT_EQ(Graphics::lastFrame().textureCopies, 1);
}

TEST_F(CameraRenderTest, AnObliqueNearPlaneCutsAwayWhatLiesBeforeIt) {
    Camera& cam = camera("Main Camera", {0, 0, 0});
    shape("Blocker", {0, 0, 2}, Vector3(1), unlit(Color(1, 0, 0)));
    shape("Target", {0, 0, 6}, Vector3(2), unlit(Color(0, 1, 0)));
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(1, 0, 0)));
    // Keep only what lies beyond z = 4, a plane tilted a little: the blocker at z = 2 is cut away.
    const Vector3 normal = glm::normalize(Vector3(0.2f, 0, 1));
    // The plane is stored as normal and offset, with n.p + w = 0 on it. Passing through (0, 0, 4)
    // gives w = -n.(0, 0, 4), so points further away come out positive and are kept.
    const Vector4 plane(normal, -glm::dot(normal, Vector3(0, 0, 4)));
    const Matrix4 oblique = cam.calculateObliqueMatrix(plane);
    // Points on the plane map to the near end of the depth range.
    const Vector4 onPlane = oblique * Vector4(0.5f, 0.3f, 4.0f - 0.2f * 0.5f, 1.0f);
    // The plane satisfies 0.2x + z = 4, so x = 0.5 gives z = 3.9 and y is free. No view matrix is
    // needed because the camera stands unrotated at the origin. -1 is the near end of OpenGL's
    // depth range after dividing by w.
    EXPECT_NEAR(onPlane.z / onPlane.w, -1.0f, 1e-4f);
    cam.setProjectionMatrix(oblique);
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0, 1, 0)));
    // The matrix set by hand stays in use until this call, which brings back the camera's own
    // projection and with it the blocker.
    cam.resetProjectionMatrix();
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(1, 0, 0)));
}

TEST_F(CameraRenderTest, RenderersOwnMaterialIsAPrivateCopyNamedAfterTheSharedOne) {
    auto shared = unlit(Color(1, 0, 0));
    shared->setName("WallsPlaceable");
    GameObject& a = shape("A", {-1, 0, 5}, Vector3(0.8f), shared);
    GameObject& b = shape("B", {1, 0, 5}, Vector3(0.8f), shared);
    Camera& cam = camera("Main Camera", {0, 0, 0});
    auto* ra = a.getComponent<MeshRenderer>();
    EXPECT_EQ(ra->sharedMaterial(), shared);
    // The first call makes the copy and assigns it to this renderer; later calls return the same
    // one, so edits add up and no new material appears each time.
    auto own = ra->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own, ra->material());
    EXPECT_EQ(own->name(), "WallsPlaceable (Instance)");
    EXPECT_EQ(ra->sharedMaterial(), own); // the renderer now draws its copy
    // Colouring the copy must change neither the shared material nor the second cube, which still
    // draws with it.
    own->setColor(Color(0, 0, 1));
    EXPECT_EQ(shared->color(), Color(1, 0, 0));
    const Image image = frame();
    // Projected after the frame is drawn, which is fine because the camera has not moved in
    // between.
    const Vector3 pa = cam.worldToScreenPoint({-1, 0, 5}), pb = cam.worldToScreenPoint({1, 0, 5});
    EXPECT_TRUE(colourNear(image.pixel(static_cast<int>(pa.x), static_cast<int>(pa.y)), Color(0, 0, 1)));
    EXPECT_TRUE(colourNear(image.pixel(static_cast<int>(pb.x), static_cast<int>(pb.y)), Color(1, 0, 0)));
    (void)b;
    // World bounds follow the transform.
    const Bounds bounds = ra->bounds();
    EXPECT_TRUE(math::approx(bounds.center, {-1, 0, 5}));
    // Half of the unit cube times the scale: 0.5 x 0.8 = 0.4.
    EXPECT_TRUE(math::approx(bounds.extents, Vector3(0.4f)));
}

class LightingTest : public gwtest::SceneRenderTest {};

TEST_F(LightingTest, StandardIsLitByTheDirectionalLightAndAmbient) {
    camera("Main Camera", {0, 0, 0});
    shape("Panel", {0, 0, 5}, Vector3(4, 4, 1), standard(Color(1, 1, 1)), "quad");
    scene().system<RenderSystem>().setAmbientLight(Color(0.2f, 0.2f, 0.2f));
    // Taken before any light exists, so the white panel returns just the ambient 0.2.
    const Color ambientOnly = gwtest::centre(frame());
    EXPECT_TRUE(colourNear(ambientOnly, Color(0.2f, 0.2f, 0.2f), 0.03f));
    Light& l = light({0, 0, 1}); // shining straight at the panel's front
    const Color lit = gwtest::centre(frame());
    // Ambient 0.2 plus the full light adds up to more than 1 and is cut off at white, hence a
    // lower limit in place of an exact value.
    EXPECT_GT(lit.r, 0.9f);
    l.transform().setRotation(math::lookRotation({0, 0, -1})); // from behind: no direct light
    // Light from behind must count as zero and not as a negative amount, which would push the
    // result below the ambient 0.2.
    EXPECT_TRUE(colourNear(gwtest::centre(frame()), Color(0.2f, 0.2f, 0.2f), 0.03f));
    l.transform().setRotation(math::lookRotation({0, -1, 1})); // 45 degrees
    const Color slanted = gwtest::centre(frame());
    // The light meets the surface at 45 degrees, so its share is cos 45 = 0.7071 on top of the
    // ambient 0.2, about 0.907 and still below the cut-off.
    EXPECT_NEAR(slanted.r, 0.2f + 0.7071f, 0.05f);
}

TEST_F(LightingTest, FacesLookingUpTakeTheSkysAmbientFacesLookingDownTheGroundsSidesTheMean) {
    // No light: a floor seen from above, a ceiling seen from below and a wall seen square on.
    auto white = standard(Color(1, 1, 1));
    white->setFloat("_Glossiness", 0.0f);
    RenderSystem& system = scene().system<RenderSystem>();
    system.setAmbientLight(Color(0.6f, 0.2f, 0.2f));
    EXPECT_EQ(system.groundAmbientLight(), Color(0.6f, 0.2f, 0.2f)); // flat until the scene sets a ground
    system.setGroundAmbientLight(Color(0.2f, 0.2f, 0.6f));
    Camera& cam = camera("Main Camera", {0, 3, 0}, {0, -1, 0});
    GameObject& panel = shape("Panel", {0, 0, 0}, Vector3(4, 4, 1), white, "quad");
    const struct {
        Vector3 camera, forward, facing;
        Color expected;
    } cases[] = {
        {{0, 3, 0}, {0, -1, 0}, {0, 1, 0}, Color(0.6f, 0.2f, 0.2f)},
        {{0, -3, 0}, {0, 1, 0}, {0, -1, 0}, Color(0.2f, 0.2f, 0.6f)},
        {{0, 0, -3}, {0, 0, 1}, {0, 0, -1}, Color(0.4f, 0.2f, 0.4f)},
    };
    for (const auto& c : cases) {
        cam.transform().setPosition(c.camera);
        cam.transform().setRotation(math::lookRotation(c.forward));
        // A quad faces -z: turn that face toward the camera.
        panel.transform().setRotation(math::fromToRotation({0, 0, -1}, c.facing));
        EXPECT_TRUE(colourNear(gwtest::centre(frame()), c.expected, 0.03f)) << math::toString(c.facing);
    }
}

TEST_F(LightingTest, HardShadowsDarkenWhatLiesUnderAnObject) {
    Camera& cam = camera("Main Camera", {0, 6, -4}, glm::normalize(Vector3(0, -1.2f, 1)));
    auto matte = standard(Color(1, 1, 1));
    matte->setFloat("_Glossiness", 0.0f); // no highlight, so the shadow's strength reads directly
    GameObject& floor = shape("Floor", {0, 0, 0}, Vector3(1), matte, "plane");
    GameObject& box = shape("Box", {0, 1.5f, 0}, Vector3(1), standard(Color(1, 0, 0)));
    scene().system<RenderSystem>().setAmbientLight(Color(0.2f, 0.2f, 0.2f));
    Light& l = light({0, -1, 0});

    // A floor point under the box but outside its silhouette from the camera, and one well away.
    const Vector3 under(0, 0, -0.4f), away(3, 0, 2);
    const Vector3 su = cam.worldToScreenPoint(under), sa = cam.worldToScreenPoint(away);
    auto at = [](const Image& img, Vector3 s) {
        return img.pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };

    const Image none = frame();
    EXPECT_TRUE(colourNear(at(none, su), Color(1, 1, 1), 0.05f));
    l.shadows = LightShadows::Hard;
    const Image hard = frame();
    if (std::getenv("GW_RENDER_SHOTS")) Graphics::saveScreenshot("/tmp/gw_shadow.png");
    EXPECT_TRUE(colourNear(at(hard, su), Color(0.2f, 0.2f, 0.2f), 0.05f));
    EXPECT_TRUE(colourNear(at(hard, sa), at(none, sa), 0.02f));

    floor.getComponent<MeshRenderer>()->receiveShadows = false;
    EXPECT_TRUE(colourNear(at(frame(), su), Color(1, 1, 1), 0.05f));
    floor.getComponent<MeshRenderer>()->receiveShadows = true;
    box.getComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::Off;
    EXPECT_TRUE(colourNear(at(frame(), su), Color(1, 1, 1), 0.05f));
    box.getComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::On;
    l.shadowStrength = 0.5f;
    EXPECT_TRUE(colourNear(at(frame(), su), Color(0.7f, 0.7f, 0.7f), 0.03f)); // ambient + half the light
}

// A still scene keeps its shadow map from frame to frame; whatever changes what the map holds (a caster
// moved, its mesh edited, the light turned) draws it again, and the shadow follows it.
TEST_F(LightingTest, AKeptShadowMapIsDrawnAgainWhenWhatItHoldsChanges) {
    Camera& cam = camera("Main Camera", {0, 6, -4}, glm::normalize(Vector3(0, -1.2f, 1)));
    auto matte = standard(Color(1, 1, 1));
    matte->setFloat("_Glossiness", 0.0f);
    shape("Floor", {0, 0, 0}, Vector3(1), matte, "plane");
    GameObject& box = shape("Box", {0, 1.5f, 0}, Vector3(1), standard(Color(1, 0, 0)));
    auto mesh = std::make_shared<Mesh>(*box.getComponent<MeshFilter>()->mesh);
    box.getComponent<MeshFilter>()->mesh = mesh;
    scene().system<RenderSystem>().setAmbientLight(Color(0.2f, 0.2f, 0.2f));
    Light& l = light({0, -1, 0}, LightShadows::Hard);
    // Floor points beside the box as the camera sees it: under it, and where each change below puts its
    // shadow instead.
    auto shade = [&](Vector3 p) {
        const Image img = Graphics::readPixels();
        const Vector3 s = cam.worldToScreenPoint(p);
        return img.pixel(static_cast<int>(s.x), static_cast<int>(s.y)).g;
    };
    const Vector3 under(0, 0, -0.4f);
    frame();
    EXPECT_EQ(Graphics::lastFrame().shadowMapsKept, 0);
    frame();
    EXPECT_EQ(Graphics::lastFrame().shadowMaps, 1);
    EXPECT_EQ(Graphics::lastFrame().shadowMapsKept, 1);
    EXPECT_LT(shade(under), 0.3f);

    struct Case {
        const char* change;
        std::function<void()> apply, undo;
        Vector3 shadow; // where the shadow falls after the change
    };
    const Case cases[] = {
        {"caster moved",
         [&] {
             box.transform().setPosition({2, 1.5f, 0});
         },
         [&] {
             box.transform().setPosition({0, 1.5f, 0});
         },
         {2, 0, -0.4f}},
        {"mesh edited",
         [&] {
             std::vector<Vector3> moved = mesh->vertices();
             for (Vector3& v : moved)
                 v.x -= 2.0f;
             mesh->setVertices(moved);
         },
         [&] {
             std::vector<Vector3> back = mesh->vertices();
             for (Vector3& v : back)
                 v.x += 2.0f;
             mesh->setVertices(back);
         },
         {-2, 0, -0.4f}},
        {"light turned",
         [&] { l.transform().setRotation(math::lookRotation(glm::normalize(Vector3(-1, -1, 0)))); },
         [&] {
             l.transform().setRotation(math::lookRotation({0, -1, 0}));
         },
         {-1.5f, 0, -0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        frame();
        EXPECT_EQ(Graphics::lastFrame().shadowMapsKept, 0);
        EXPECT_GT(shade(under), 0.6f);
        EXPECT_LT(shade(c.shadow), 0.3f);
        c.undo();
        frame();
        EXPECT_LT(shade(under), 0.3f);
    }
}

// Changes far below a texel (a view moved a hair, a resting body's pose wandering by float noise) keep the
// map; small steps that add up still draw it again, since each is measured from what the map was drawn from.
TEST_F(LightingTest, AShadowMapIsKeptThroughChangesTooSmallToSee) {
    Camera& cam = camera("Main Camera", {0, 6, -4}, glm::normalize(Vector3(0, -1.2f, 1)));
    shape("Floor", {0, 0, 0}, Vector3(1), standard(Color(1, 1, 1)), "plane");
    GameObject& box = shape("Box", {0, 1.5f, 0}, Vector3(1), standard(Color(1, 0, 0)));
    light({0, -1, 0}, LightShadows::Soft);
    frame();
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"view moved a millimetre",
         [&] {
             cam.transform().setPosition({0.001f, 6.001f, -4.001f});
         }},
        {"pose wandered by float noise",
         [&] {
             box.transform().setPosition({1e-7f, 1.5f + 2e-7f, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        frame();
        EXPECT_EQ(Graphics::lastFrame().shadowMaps, 1);
        EXPECT_EQ(Graphics::lastFrame().shadowMapsKept, 1);
    }
    int drawn = 0;
    for (int i = 1; i <= 10; ++i) {
        box.transform().setPosition({3e-5f * static_cast<float>(i), 1.5f, 0});
        frame();
        drawn += Graphics::lastFrame().shadowMaps - Graphics::lastFrame().shadowMapsKept;
    }
    EXPECT_GE(drawn, 1);
    EXPECT_LE(drawn, 3);
}

// The shadow pass sets the filtering of its own map; it must never reach a material's texture that happens
// to be bound on the active unit, or far floors lose their mipmaps from the second frame on.
TEST_F(LightingTest, ShadowsLeaveTheSamplingOfMaterialTexturesAlone) {
    // Larger than the size SetUp chose, to give the far floor more pixels; the next SetUp sets its
    // own size again.
    m_context->resize(160, 96);
    camera("Main Camera", {0, 1.5f, -6}, glm::normalize(Vector3(0, -0.25f, 1)));
    auto textured = [&](const char* name, Vector2 tiling) {
        auto m = standard(Color(1, 1, 1));
        m->setFloat("_Glossiness", 0.0f);
        m->setMainTexture(procedural::builtin(name));
        m->setMainTextureScale(tiling);
        return m;
    };
    // The 10 by 10 plane becomes 40 by 60 units and the tiling is 40 by 60, so the pattern repeats
    // once per unit.
    shape("Floor", {0, 0, 20}, Vector3(4, 1, 6), textured("checker", {40, 60}), "plane");
    shape("Wall", {0, 3, 40}, Vector3(30, 6, 1), textured("grid", {24, 6}));
    shape("Post", {-1.5f, 0.5f, 2}, Vector3(0.5f, 1, 0.5f), standard(Color(1, 0, 0)));
    // Hard shadows make the shadow pass run in each frame, with the post and the wall as casters.
    light(glm::normalize(Vector3(0.3f, -1, 0.4f)), LightShadows::Hard);

    // The reference; nothing in the scene moves, so later frames have to match it byte for byte.
    const Image first = frame();
    for (int i = 0; i < 2; ++i) {
        const Image later = frame();
        int differing = 0;
        for (std::size_t p = 0; p < later.pixels.size(); p += 4)
            differing += std::memcmp(&later.pixels[p], &first.pixels[p], 4) != 0 ? 1 : 0;
        // i starts at 0 while the first frame is already taken, so the message names frames 2 and
        // 3.
        EXPECT_EQ(differing, 0) << "frame " << i + 2;
    }
    // Far away, many checker cells fall into one pixel: a mipmapped floor is an even grey there, not a
    // scatter of light and dark texels.
    float lo = 1.0f, hi = 0.0f;
    // The comparison above would also pass if the first frame were already unfiltered, so the
    // evenness of the far floor is checked on its own.
    const Image last = frame();
    for (int x = 40; x < 120; ++x) {
        const float v = last.pixel(x, 50).r;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(hi - lo, 0.12f) << lo << " to " << hi;
}

} // namespace

namespace {

using namespace engine;
using gwtest::colourNear;

class BrokenSkyTest : public gwtest::SceneRenderTest {};

TEST_F(BrokenSkyTest, ACameraClearingToTheSkyShowsItsBackgroundWhenTheSkyShaderDoesNotLoad) {
    namespace fs = std::filesystem;
    const fs::path dir = testing_support::scratchPath("broken_sky");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(gwtest::assetsFolder()) / "shaders", dir / "shaders", fs::copy_options::recursive);
    std::ofstream(dir / "shaders/Skybox/Procedural.frag", std::ios::app) << "\n//! not a directive\n";
    Shader::clearLibrary();
    Shader::setAssetsFolder(dir.string());
    SceneManager::instance().createScene("Sky"); // its renderer looks for the built-in sky now
    Camera& cam = camera("Cam", {0, 0, -5});
    cam.clearFlags = CameraClearFlags::Skybox;
    cam.backgroundColor = Color(0, 0, 1, 1);
    Image image = frame();
    Shader::clearLibrary();
    Shader::setAssetsFolder(gwtest::assetsFolder());
    fs::remove_all(dir);
    EXPECT_TRUE(colourNear(gwtest::centre(image), Color(0, 0, 1, 1)));
}

} // namespace
