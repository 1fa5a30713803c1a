#include "UiFixture.h"

#include "engine/render/Camera.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransformUtility.h"

using namespace engine;
using namespace engine::ui;

namespace ui_test {
namespace {

bool near(Vector2 a, Vector2 b, float eps = 1e-3f) {
    return glm::length(a - b) <= eps;
}
bool near(Vector3 a, Vector3 b, float eps = 1e-3f) {
    return glm::length(a - b) <= eps;
}

class RectTransformTest : public UiFixture {};

struct LayoutCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 worldMin, worldMax; // screen px of the rect's corners under a 1920 x 1080 canvas
};

TEST_F(RectTransformTest, AnchorsPivotPositionAndSizePlaceTheRectInItsParent) {
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490}, {1060, 590}},
        {"offset from the centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, -50},
         {200, 100},
         {960, 440},
         {1160, 540}},
        {"bottom-left corner, pivot there",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {300, 150},
         {10, 20},
         {310, 170}},
        {"top-right corner, pivot there",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {300, 150},
         {1610, 910},
         {1910, 1060}},
        {"pivot at one corner, anchor at the other",
         {1, 1},
         {1, 1},
         {0, 0},
         {0, 0},
         {50, 50},
         {1920, 1080},
         {1970, 1130}},
        {"stretched, inset by a negative sizeDelta",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -20},
         {20, 10},
         {1900, 1070}},
        {"stretched across, fixed height at the bottom",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 30},
         {0, 100},
         {0, 30},
         {1920, 130}},
        // Separate anchors are interpolated by the pivot to find the reference point.
        {"stretched with an off-centre pivot",
         {0.25f, 0},
         {0.75f, 1},
         {0, 0},
         {5, 0},
         {0, 0},
         {485, 0},
         {1445, 1080}},
    };
    Canvas& c = canvas();
    for (const LayoutCase& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject& e =
            element("E", c.gameObject(), k.anchorMin, k.anchorMax, k.pivot, k.anchoredPosition, k.sizeDelta);
        auto* rt = e.getComponent<RectTransform>();
        const auto corners = rt->worldCorners();
        EXPECT_TRUE(near(Vector2(corners[0]), k.worldMin)) << corners[0].x << ", " << corners[0].y;
        EXPECT_TRUE(near(Vector2(corners[2]), k.worldMax)) << corners[2].x << ", " << corners[2].y;
        // Corners run bottom left, top left, top right, bottom right.
        EXPECT_TRUE(near(Vector2(corners[1]), {k.worldMin.x, k.worldMax.y}));
        EXPECT_TRUE(near(Vector2(corners[3]), {k.worldMax.x, k.worldMin.y}));
        // The local rect is (-pivot * size, size); the Transform sits on the pivot.
        const Rect r = rt->rect();
        EXPECT_TRUE(near(r.position(), -k.pivot * r.size()));
        EXPECT_TRUE(
            near(Vector2(e.transform().position()), k.worldMin + (k.worldMax - k.worldMin) * k.pivot));
        EXPECT_TRUE(near(rt->anchoredPosition(), k.anchoredPosition));
        scene().destroyImmediate(e);
    }
}

TEST_F(RectTransformTest, OffsetsFollowTheirDefinitionAndSettingThemKeepsTheOtherEdge) {
    Canvas& c = canvas();
    auto* rt = element("E", c.gameObject(), {0.2f, 0.2f}, {0.6f, 0.4f}, {0.25f, 0.75f}, {30, -12}, {40, 20})
                   .getComponent<RectTransform>();
    EXPECT_TRUE(near(rt->offsetMin(), Vector2(30, -12) - Vector2(40, 20) * Vector2(0.25f, 0.75f)));
    EXPECT_TRUE(near(rt->offsetMax(), Vector2(30, -12) + Vector2(40, 20) * Vector2(0.75f, 0.25f)));

    const auto before = rt->worldCorners();
    rt->setOffsetMin({-5, -6});
    EXPECT_TRUE(near(rt->offsetMin(), {-5, -6}));
    auto after = rt->worldCorners();
    EXPECT_TRUE(near(after[2], before[2])) << "the top-right corner moved";
    rt->setOffsetMax({7, 8});
    EXPECT_TRUE(near(rt->offsetMax(), {7, 8}));
    after = rt->worldCorners();
    // Lower-left sits at the lower-left anchor (0.2 * 1920, 0.2 * 1080) plus offsetMin.
    EXPECT_TRUE(near(Vector2(after[0]), Vector2(384 - 5, 216 - 6)));
    EXPECT_TRUE(near(Vector2(after[2]), Vector2(1152 + 7, 432 + 8)));

    rt->setSizeWithCurrentAnchors(RectAxis::Horizontal, 500);
    EXPECT_NEAR(rt->rect().width, 500, 1e-3);
}

TEST_F(RectTransformTest, MovingTheTransformMovesTheAnchoredPositionAndAResizedParentKeepsIt) {
    Canvas& c = canvas();
    GameObject& panel = element("Panel", c.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject& knob = element("Knob", panel, {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 100});
    auto* rt = knob.getComponent<RectTransform>();
    EXPECT_TRUE(near(Vector2(knob.transform().position()), {1910, 10}));

    // A world move is an anchored-position move, right away and after the next layout pass.
    knob.transform().setPosition({1800, 300, 0});
    EXPECT_TRUE(near(rt->anchoredPosition(), {-120, 300}));
    frame();
    EXPECT_TRUE(near(rt->anchoredPosition(), {-120, 300}));
    EXPECT_TRUE(near(Vector2(knob.transform().position()), {1800, 300}));

    // A smaller screen: the panel shrinks with the canvas and the knob keeps its place from the corner.
    Screen::setFallbackSize(960, 540);
    frame();
    EXPECT_TRUE(
        near(panel.getComponent<RectTransform>()->size(), Vector2(960, 540) / c.effectiveScaleFactor()));
    const float s = c.effectiveScaleFactor();
    EXPECT_NEAR(s, 0.5f, 1e-5);
    EXPECT_TRUE(near(Vector2(knob.transform().position()), Vector2(960 - 120 * s, 300 * s)));
    EXPECT_TRUE(near(rt->anchoredPosition(), {-120, 300}));
}

TEST_F(RectTransformTest, ScaleAndRotationOfTheTransformApplyToCornersAndConversions) {
    Canvas& c = canvas();
    GameObject& e = box("E", c.gameObject(), {0.5f, 0.5f}, {200, 100});
    e.transform().setLocalScale({2, 2, 1});
    e.transform().setLocalEulerAngles({0, 0, 90});
    auto* rt = e.getComponent<RectTransform>();
    const auto corners = rt->worldCorners();
    // +90 about Z turns +X into +Y: the local bottom-left (-100, -50) scaled 2 lands at (100, -200).
    EXPECT_TRUE(near(corners[0], Vector3(960 + 100, 540 - 200, 0)));
    Vector2 local;
    ASSERT_TRUE(
        RectTransformUtility::screenPointToLocalPointInRectangle(*rt, {960, 540 + 50}, nullptr, local));
    EXPECT_TRUE(near(local, {25, 0}));
    EXPECT_TRUE(RectTransformUtility::rectangleContainsScreenPoint(*rt, {960 - 90, 540 + 190}, nullptr));
    EXPECT_FALSE(RectTransformUtility::rectangleContainsScreenPoint(*rt, {960 + 190, 540}, nullptr));
}

TEST_F(RectTransformTest, ScreenToLocalIsRelativeToThePivotAndSucceedsOutsideTheRect) {
    Canvas& c = canvas();
    auto* rt = element("E", c.gameObject(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 50})
                   .getComponent<RectTransform>();
    struct Case {
        Vector2 screen;
        Vector2 local;
        bool inside;
    };
    const Case cases[] = {
        {{100, 100}, {0, 0}, true},     // the pivot, at the bottom-left corner
        {{299, 149}, {199, 49}, true},  // just inside the top-right corner
        {{300, 120}, {200, 20}, false}, // the right edge is outside
        {{50, 40}, {-50, -60}, false},  // outside, still converted
    };
    for (const Case& k : cases) {
        Vector2 local(-1);
        EXPECT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, k.screen, nullptr, local));
        EXPECT_TRUE(near(local, k.local)) << local.x << ", " << local.y;
        EXPECT_EQ(RectTransformUtility::rectangleContainsScreenPoint(*rt, k.screen, nullptr), k.inside);
    }
    // Turned edge-on to the screen the plane is never met: the conversion fails and leaves the output.
    rt->transform().setLocalEulerAngles({0, 90, 0});
    Vector2 untouched(7, 7);
    EXPECT_FALSE(
        RectTransformUtility::screenPointToLocalPointInRectangle(*rt, {150, 110}, nullptr, untouched));
    EXPECT_EQ(untouched, Vector2(7, 7));
}

TEST_F(RectTransformTest, CameraCanvasFillsTheViewAndConversionsGoThroughTheCamera) {
    GameObject& camObject = scene().createObject("Main Camera");
    camObject.transform().setPosition({0, 1, -5});
    auto* cam = camObject.addComponent<Camera>();
    cam->setAspect(1920.0f / 1080.0f);
    Canvas& c = canvas();
    c.renderMode = RenderMode::ScreenSpaceCamera;
    c.worldCamera = cam;
    c.planeDistance = 10;
    auto* canvasRect = c.gameObject().getComponent<RectTransform>();
    canvasRect->updateLayout();
    EXPECT_TRUE(near(c.transform().position(), {0, 1, 5}));
    const auto corners = canvasRect->worldCorners();
    // The canvas fills the view at its distance: its corners project onto the screen's corners.
    EXPECT_TRUE(near(RectTransformUtility::worldToScreenPoint(cam, corners[0]), {0, 0}, 0.05f));
    EXPECT_TRUE(near(RectTransformUtility::worldToScreenPoint(cam, corners[2]), {1920, 1080}, 0.05f));

    GameObject& e = element("E", c.gameObject(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {480, 270});
    auto* rt = e.getComponent<RectTransform>();
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, {240, 135}, cam, local));
    EXPECT_TRUE(near(local, {240, 135}, 0.05f));
    EXPECT_TRUE(RectTransformUtility::rectangleContainsScreenPoint(*rt, {100, 100}, cam));
    EXPECT_FALSE(RectTransformUtility::rectangleContainsScreenPoint(*rt, {500, 100}, cam));

    // A plane behind the camera is not met.
    c.renderMode = RenderMode::WorldSpace;
    c.transform().setPosition({0, 1, -20});
    EXPECT_FALSE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, {240, 135}, cam, local));
}

struct ScaleCase {
    Vector2 reference, screen;
    ScreenMatchMode mode;
    float match;
    float expected;
};

TEST_F(RectTransformTest, CanvasScaleFactorBlendsWidthAndHeightInLogSpace) {
    const ScaleCase cases[] = {
        {{1920, 1080}, {1920, 1080}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.0f},
        {{1920, 1080}, {3840, 2160}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 2.0f},
        {{1920, 1080}, {2400, 1080}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.25f)},
        {{1920, 1080}, {1080, 1920}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.0f},
        {{640, 480}, {480, 640}, ScreenMatchMode::MatchWidthOrHeight, 0.0f, 0.75f},
        {{640, 480}, {480, 640}, ScreenMatchMode::MatchWidthOrHeight, 1.0f, 4.0f / 3.0f},
        {{640, 480}, {480, 640}, ScreenMatchMode::Expand, 0.5f, 0.75f},
        {{640, 480}, {480, 640}, ScreenMatchMode::Shrink, 0.5f, 4.0f / 3.0f},
    };
    Canvas& c = canvas();
    EXPECT_EQ(c.referenceResolution, Vector2(1920, 1080));
    EXPECT_EQ(c.matchWidthOrHeight, 0.5f);
    for (const ScaleCase& k : cases) {
        c.referenceResolution = k.reference;
        c.screenMatchMode = k.mode;
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactorFor(k.screen), k.expected, 1e-5) << k.screen.x << "x" << k.screen.y;
    }
    c.uiScaleMode = ScaleMode::ConstantPixelSize;
    c.scaleFactor = 1.5f;
    EXPECT_EQ(c.scaleFactorFor({640, 480}), 1.5f);
}

TEST_F(RectTransformTest, ACanvasCoversTheScreenWhateverItsScale) {
    Screen::setFallbackSize(2400, 1080);
    Canvas& c = canvas();
    auto* rt = c.gameObject().getComponent<RectTransform>();
    const auto corners = rt->worldCorners();
    EXPECT_TRUE(near(corners[0], {0, 0, 0}));
    EXPECT_TRUE(near(corners[2], {2400, 1080, 0}));
    EXPECT_TRUE(near(rt->size(), Vector2(2400, 1080) / std::sqrt(1.25f)));
    // A full-width bar at the top keeps its designed height in canvas units, scaled on screen.
    GameObject& bar = element("Bar", c.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
    const auto b = bar.getComponent<RectTransform>()->worldCorners();
    EXPECT_NEAR(b[2].y - b[0].y, 100 * std::sqrt(1.25f), 1e-3);
    EXPECT_NEAR(b[2].x - b[0].x, 2400, 1e-3);
}

TEST_F(RectTransformTest, ACopyOfAnElementThatWasNeverLaidOutTakesItsPlaceFromItsFields) {
    // A template read from a file and copied under an anchored parent: the copy's Transform comes from the
    // template's, which was never laid out against any parent.
    Canvas& c = canvas();
    GameObject& corner = element("Corner", c.gameObject(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {400, 400});
    std::string error;
    GameObject* top = AssetStore::main().loadTemplate("templates/Knob.json", error);
    ASSERT_TRUE(top) << error;
    GameObject& copy = instantiate(*top, &corner.transform());
    // The scene loader puts the template's local pose back on the copy, as it does for every template.
    copy.transform().setLocalPosition(top->transform().localPosition());
    frame();
    auto* rt = copy.getComponent<RectTransform>();
    EXPECT_TRUE(near(rt->anchoredPosition(), {-30, -40}));
    // The knob's anchor is its parent's top-left corner, (1520, 1080); its pivot is its own centre.
    EXPECT_TRUE(near(Vector2(copy.transform().position()), {1520 - 30, 1080 - 40}));
}

} // namespace
} // namespace ui_test
