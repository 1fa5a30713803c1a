/*
 * Checks the portal view helpers as plain functions, with no scene or portal objects: texture
 * sizing, camera names, the mirrored camera pose and the oblique near plane. Most cases are tables
 * of inputs and expected results. The texture-making tests instead share a fixture whose settings,
 * recorded settings, scratch texture and slots persist between calls within one test, so the order
 * of calls there decides what is remade.
 */
#include "game/portals/PortalView.h"
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using game::ProjectionClass;
using Quality = game::DepthQualityEnum;
namespace view = game::portal_view;

namespace {

TEST(PortalViewTest, TextureFormatRoundsHalvesToEvenRaisesToOneAndPicksTheDepth) {
    struct Case {
        Vector2 resolution;
        Quality quality;
        view::ViewTextureFormat expected;
    };
    // Halves go to the even neighbour: 800.5 gives 800, 801.5 gives 802 and 2.5 gives 2. The raise
    // to one covers zero, negative and tiny sizes, so -20 x 0.4 becomes 1 x 1. Quality affects
    // only the depth bits, 24 for High and 16 for Fast.
    const Case cases[] = {
        {{800, 600}, Quality::High, {800, 600, 24}},
        {{800, 600}, Quality::Fast, {800, 600, 16}},
        {{800.5f, 600.5f}, Quality::High, {800, 600, 24}},
        {{801.5f, 2.5f}, Quality::High, {802, 2, 24}},
        {{1280.4f, 719.6f}, Quality::Fast, {1280, 720, 16}},
        {{0, 0}, Quality::High, {1, 1, 24}},
        {{-20, 0.4f}, Quality::Fast, {1, 1, 16}},
        {{1.5f, 0.5f}, Quality::High, {2, 1, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution.x << " x " << c.resolution.y);
        EXPECT_EQ(view::viewTextureFormat(view::raisedResolution(c.resolution), c.quality), c.expected);
    }
}

class TextureMakingTest : public testing::Test {
protected:
    // Returns how many textures were made, counting the scratch texture and the slots together.
    // All arguments are fixture members, so a second call sees what the first one recorded.
    int make() { return view::makeViewTextures(projection, current, scratch, slots, "Portal1Surface"); }

    ProjectionClass projection;
    // Zero differs from the default resolution of 800 x 600, so the first pass sees changed
    // settings and makes the textures.
    Vector2 current{0.0f};
    std::shared_ptr<engine::RenderTexture> scratch;
    // One slot that exists but is empty; the tests index slots[0] without resizing.
    std::vector<std::shared_ptr<engine::RenderTexture>> slots =
        std::vector<std::shared_ptr<engine::RenderTexture>>(1);
};

TEST_F(TextureMakingTest, FirstPassMakesBothTexturesAndRecordsTheSettings) {
    EXPECT_EQ(make(), 2);
    ASSERT_NE(scratch, nullptr);
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->name(), "Portal1Surface RenderTexture 0");
    EXPECT_EQ(scratch->name(), "");
    for (auto* t : {scratch.get(), slots[0].get()}) {
        EXPECT_EQ(t->width(), 800);
        EXPECT_EQ(t->height(), 600);
        EXPECT_EQ(t->depth(), 24);
    }
    EXPECT_EQ(current, Vector2(800, 600));
    EXPECT_EQ(projection.CurrentDepthQuality, Quality::High);
    // The record now equals the settings, so a repeated pass makes nothing.
    EXPECT_EQ(make(), 0);
}

TEST_F(TextureMakingTest, ChangedSettingsRemakeBothTexturesAndAreRecorded) {
    make();
    struct Case {
        const char* what;
        void (*change)(ProjectionClass&);
        view::ViewTextureFormat expected;
    };
    // The rows build on each other because the projection is not reset between them: the depth row
    // still expects 1024 x 512 from the row before. Swapping them would break the expected values.
    const Case cases[] = {
        {"resolution",
         [](ProjectionClass& p) {
             p.Resolution = {1024, 512};
         },
         {1024, 512, 24}},
        {"depth", [](ProjectionClass& p) { p.DepthQuality = Quality::Fast; }, {1024, 512, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holding a reference keeps the old texture alive, so the new one cannot reuse its address
        // and make the inequality check below fail by chance.
        const auto before = slots[0];
        c.change(projection);
        EXPECT_EQ(make(), 2);
        EXPECT_EQ(make(), 0);
        EXPECT_NE(slots[0], before);
        EXPECT_EQ(slots[0]->name(), "Portal1Surface RenderTexture 0");
        for (auto* t : {scratch.get(), slots[0].get()})
            EXPECT_EQ((view::ViewTextureFormat{t->width(), t->height(), t->depth()}), c.expected);
        EXPECT_EQ(current, projection.Resolution);
        EXPECT_EQ(projection.CurrentDepthQuality, projection.DepthQuality);
    }
}

TEST_F(TextureMakingTest, TexturesAreNeverLargerThanTheScreenAndFollowItsSize) {
    projection.Resolution = {2400, 1080};
    const auto at = [&](int w, int h) {
        // The last argument gives the screen width, the screen height and the device's largest
        // texture size.
        return view::makeViewTextures(projection, current, scratch, slots, "Portal1Surface", {w, h, 4096});
    };
    // Each side is limited on its own: 2400 x 1080 on a 1280 x 720 screen gives 1280 x 720, while
    // on 3000 x 900 the width stays 2400 and only the height drops to 900.
    EXPECT_EQ(at(1280, 720), 2);
    EXPECT_EQ(slots[0]->width(), 1280);
    EXPECT_EQ(slots[0]->height(), 720);
    EXPECT_EQ(at(1280, 720), 0);
    EXPECT_EQ(at(3000, 900), 2); // a resized window
    for (auto* t : {scratch.get(), slots[0].get()}) {
        EXPECT_EQ(t->width(), 2400);
        EXPECT_EQ(t->height(), 900);
    }
    EXPECT_EQ(projection.Resolution, Vector2(2400, 1080)); // the setting itself is kept
}

TEST(PortalViewTest, AResolutionTheDeviceCannotMakeIsClamped) {
    struct Case {
        Vector2 asked;
        int deviceMax;
        bool clamped;
        Vector2 kept;
    };
    // A device limit of 0 means unknown and falls back to the assumed maximum. A side equal to the
    // limit is not clamped, and a side within it is kept when the other is cut, as 800 x 9000
    // becoming 800 x 8192 shows.
    const Case cases[] = {
        {{2e9f, 2e9f}, 8192, true, {8192, 8192}},
        {{2e9f, 600}, 0, true, {view::kAssumedDeviceMax, 600}},
        {{8192, 8192}, 8192, false, {8192, 8192}},
        {{800, 9000}, 8192, true, {800, 8192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.x << " x " << c.asked.y << " on " << c.deviceMax);
        ProjectionClass p;
        p.Resolution = c.asked;
        // The zero screen size places no limit here; only the device maximum cuts the setting,
        // which is changed in place.
        EXPECT_EQ(view::clampResolution(p, {0, 0, c.deviceMax}), c.clamped);
        EXPECT_EQ(p.Resolution, c.kept);
    }
}

TEST_F(TextureMakingTest, EmptiedSlotsAreFilledOnlyWhenTheSettingsDifferFromTheRecord) {
    make();
    slots.assign(1, nullptr); // as after the component is enabled again
    // An empty slot alone does not trigger a remake. The decision rests on comparing the settings
    // with the record, which still match.
    EXPECT_EQ(make(), 0);
    EXPECT_EQ(slots[0], nullptr);

    projection.Resolution = {256, 128};
    projection.DepthQuality = Quality::Fast;
    EXPECT_EQ(make(), 2); // the slot, and the scratch texture at the new settings
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->width(), 256);
    EXPECT_EQ(slots[0]->depth(), 16);
    EXPECT_EQ(scratch->width(), 256);
    EXPECT_EQ(current, Vector2(256, 128));
    EXPECT_EQ(projection.CurrentDepthQuality, Quality::Fast);
}

TEST(PortalViewTest, CameraNames) {
    EXPECT_EQ(view::cameraName("Portal1Surface", 0), "Portal1Surface Camera 0");
    EXPECT_EQ(view::cameraName("A", 20), "A Camera 20");
    EXPECT_EQ(view::textureName("Portal2Surface", 0), "Portal2Surface RenderTexture 0");
    struct Case {
        const char* name;
        int index;
        bool match;
    };
    for (Case c : {Case{"S Camera 3", 3, true}, Case{"S Camera 3", 4, false}, Case{"S Camera 13", 3, false},
                   Case{"S Camera 3 ", 3, false}, Case{"T Camera 3", 3, false}, Case{"S camera 3", 3, false},
                   Case{"S Camera -1", -1, true}, Case{"", 0, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view::isCameraName(c.name, "S", c.index), c.match);
        // Ties the matcher to the name builder, so a change to the name format in only one of them
        // fails here.
        EXPECT_EQ(view::isCameraName(c.name, "S", c.index), c.name == view::cameraName("S", c.index));
    }
}

TEST(PortalViewTest, CameraLocalPoseMirrorsAboutTheVerticalAndStepsBack) {
    // At index 0 the position is turned half way about the vertical: x and z change sign, y stays,
    // and the distance has no effect.
    EXPECT_EQ(view::cameraLocalPosition({1, 2, -3}, 10.0f, 0), Vector3(-1, 2, 3));
    EXPECT_EQ(view::cameraLocalPosition({1, 2, -3}, 10.0f, 2), Vector3(-1, 2, 7));
    EXPECT_EQ(view::cameraLocalPosition({0, 0, 0}, 5.0f, 0), Vector3(0, 0, 0));

    // Looking straight at the partner (along its forward) means looking out of this surface into its room.
    const auto r = view::cameraLocalRotation(engine::math::identity(), engine::math::identity());
    EXPECT_TRUE(engine::math::approx(r * engine::math::kForward, -engine::math::kForward));
    const auto partner = engine::math::euler({0, 90, 0});
    const auto look = engine::math::euler({20, 90, 0});
    // The look is first taken relative to the partner, which cancels the shared 90 degree yaw and
    // leaves the 20 degree pitch. The half turn is then applied on the left, about the surface's
    // vertical.
    EXPECT_TRUE(engine::math::approx(
        view::cameraLocalRotation(partner, look),
        engine::math::angleAxis(180, {0, 1, 0}) * engine::math::euler({20, 0, 0}), 1e-5f));
}

TEST(PortalViewTest, ObliquePlaneSitsOnTheSurfaceAndKeepsTheRoomSide) {
    // A surface at z = 5 facing +Z (room at z < 5); a camera behind it looking back into the room.
    const Vector3 surface{0, 0, 5};
    const Vector3 forward{0, 0, 1};
    const Vector3 eye{0, 0, 8};
    // The half turn points the camera's forward along -Z, from z = 8 through the surface towards
    // the room.
    const engine::Matrix4 worldToCamera =
        glm::inverse(engine::math::trs(eye, engine::math::angleAxis(180, {0, 1, 0}), Vector3(1)));
    const auto plane = view::obliqueNearPlane(worldToCamera, eye, surface, forward);
    ASSERT_TRUE(plane.has_value());
    // The plane is in camera space, so a world point must be transformed before the dot product.
    // The result is its signed distance, positive on the room side.
    auto side = [&](Vector3 world) { return glm::dot(*plane, worldToCamera * Vector4(world, 1.0f)); };
    EXPECT_NEAR(side({1, 2, 5}), 0.0f, 1e-5f); // on the surface
    EXPECT_GT(side({0, 0, 2}), 0.0f);          // in the room: drawn
    EXPECT_LT(side({0, 0, 6}), 0.0f);          // the wall between: cut
    EXPECT_NEAR(side({0, 0, 4}), 1.0f, 1e-5f); // a unit plane, distances in units

    // No plane is returned when the eye is nearly on the surface or already on the room side. The
    // two near cases, 0.04 and 0.06 units behind it, bracket the cutoff.
    EXPECT_FALSE(view::obliqueNearPlane(worldToCamera, {0, 0, 5.04f}, surface, forward).has_value());
    EXPECT_TRUE(view::obliqueNearPlane(worldToCamera, {0, 0, 5.06f}, surface, forward).has_value());
    EXPECT_FALSE(view::obliqueNearPlane(worldToCamera, {0, 0, 2}, surface, forward).has_value());
}

} // namespace
