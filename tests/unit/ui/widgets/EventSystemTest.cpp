#include "UiFixture.h"

#include "engine/render/Camera.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/RectTransformUtility.h"

using namespace engine;
using namespace engine::ui;

namespace ui_test {

/// A touch control on a shared root: takes the pointers that press inside its own zone and follows them,
/// as the game's joystick and look area do.
class ZoneFollower : public Component,
                     public PointerDownHandler,
                     public DragHandler,
                     public PointerUpHandler {
    GW_REFLECT(ZoneFollower);
    Handle<RectTransform> zone;
    int pointer = -10;
    Vector2 lastLocal{0.0f};
    int drags = 0;

    void onPointerDown(PointerEventData& e) override {
        Vector2 local;
        if (RectTransformUtility::screenPointToLocalPointInRectangle(*zone, e.position, e.camera(), local) &&
            zone->rect().contains(local)) {
            pointer = e.pointerId;
            lastLocal = local;
        }
    }
    void onDrag(PointerEventData& e) override {
        if (e.pointerId != pointer) return;
        RectTransformUtility::screenPointToLocalPointInRectangle(*zone, e.position, e.camera(), lastLocal);
        ++drags;
    }
    void onPointerUp(PointerEventData& e) override {
        if (e.pointerId == pointer) pointer = -10;
    }
};
GW_DEFINE_TYPE(ZoneFollower)
void ZoneFollower::reflect(TypeBuilder<ZoneFollower>& b) {
    b.field("zone", &ZoneFollower::zone);
}

namespace {

using Log = std::vector<std::string>;

class EventSystemTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        typeOf<ZoneFollower>();
        m_canvas = &canvas();
        eventSystem();
    }
    PointerRecorder& recorder(GameObject& on, const std::string& label) {
        auto* r = on.addComponent<PointerRecorder>();
        r->label = label;
        return *r;
    }
    Canvas* m_canvas = nullptr;
};

TEST_F(EventSystemTest, APressGoesToTheTopmostTargetAndBubblesToTheNearestHandler) {
    // Panel (handler) > Under (image) and, drawn later so on top, Over (image) > Label (image).
    GameObject& panel = box("Panel", m_canvas->gameObject(), {0.5f, 0.5f}, {800, 800});
    recorder(panel, "panel");
    imageBox("Under", panel, {0.5f, 0.5f}, {400, 400});
    Image& over = imageBox("Over", panel, {0.5f, 0.5f}, {200, 200});
    recorder(over.gameObject(), "over");
    recorder(over.gameObject(), "over2");
    imageBox("Label", over.gameObject(), {0.5f, 0.5f}, {100, 100});

    // Over the label: no handler there, so it bubbles to Over, whose two handlers both get it.
    down(0, 960, 540);
    up(0, 960, 540);
    frame();
    EXPECT_EQ(log(), (Log{"over:down 0", "over2:down 0", "over:up 0", "over2:up 0", "over:click 0",
                          "over2:click 0"}));

    // Over the bottom image only: that one has no handler either, so the panel takes it.
    log().clear();
    down(1, 960 + 150, 540);
    up(1, 960 + 150, 540);
    frame();
    EXPECT_EQ(log(), (Log{"panel:down 1", "panel:up 1", "panel:click 1"}));

    // Over the panel's bare area: the panel has no image, so nothing is hit at all.
    log().clear();
    down(2, 960 + 350, 540);
    up(2, 960 + 350, 540);
    frame();
    EXPECT_TRUE(log().empty());
}

TEST_F(EventSystemTest, RaycastTargetSwitchActivityAndEnabledDecideWhatIsHit) {
    Image& bottom = imageBox("Bottom", m_canvas->gameObject(), {0.5f, 0.5f}, {400, 400});
    recorder(bottom.gameObject(), "bottom");
    Image& top = imageBox("Top", m_canvas->gameObject(), {0.5f, 0.5f}, {400, 400});
    PointerRecorder& topRecorder = recorder(top.gameObject(), "top");

    auto press = [&] {
        log().clear();
        down(0, 960, 540);
        up(0, 960, 540);
        frame();
        return log().empty() ? std::string() : log().front();
    };
    EXPECT_EQ(press(), "top:down 0");
    top.raycastTarget = false;
    EXPECT_EQ(press(), "bottom:down 0");
    top.raycastTarget = true;
    // A disabled handler does not take the event, but its object's image still blocks what is below.
    topRecorder.setEnabled(false);
    EXPECT_EQ(press(), "");
    topRecorder.setEnabled(true);
    top.gameObject().setActive(false);
    EXPECT_EQ(press(), "bottom:down 0");
    top.gameObject().setActive(true);
    // A disabled image is not drawn and not hit.
    top.setEnabled(false);
    EXPECT_EQ(press(), "bottom:down 0");
}

TEST_F(EventSystemTest, DragsStartPastTheThresholdAndStayWithThePressedObject) {
    Image& a = imageBox("A", m_canvas->gameObject(), {0.25f, 0.5f}, {200, 200});
    PointerRecorder& rec = recorder(a.gameObject(), "a");
    const float x = 480, y = 540;
    down(0, x, y);
    moveTo(0, x + 6, y);
    moveTo(0, x + 6, y + 7); // 9.2 px from the press: still no drag
    frame();
    EXPECT_EQ(log(), (Log{"a:down 0"}));
    moveTo(0, x + 6, y + 8); // 10 px: the drag begins, and this move is its first drag
    frame();
    EXPECT_EQ(log(), (Log{"a:down 0", "a:begin 0", "a:drag 0"}));
    ASSERT_FALSE(rec.received.empty());
    EXPECT_EQ(rec.received.back().delta, Vector2(0, 1));
    EXPECT_EQ(rec.received.back().position, Vector2(x + 6, y + 8));
    EXPECT_EQ(rec.received.back().pressPosition, Vector2(x, y));
    EXPECT_TRUE(rec.received.back().dragging);

    // Far outside the object the drags still come to it, and so does the release; it is not a click.
    log().clear();
    moveTo(0, 1500, 900);
    up(0, 1500, 900);
    frame();
    EXPECT_EQ(log(), (Log{"a:drag 0", "a:up 0", "a:end 0"}));
    EXPECT_EQ(rec.received[rec.received.size() - 3].delta, Vector2(1500 - x - 6, 900 - y - 8));
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverThePressedObject) {
    Image& a = imageBox("A", m_canvas->gameObject(), {0.25f, 0.5f}, {200, 200});
    recorder(a.gameObject(), "a");
    Image& b = imageBox("B", m_canvas->gameObject(), {0.75f, 0.5f}, {200, 200});
    recorder(b.gameObject(), "b");
    Image& child = imageBox("Child", a.gameObject(), {1, 1}, {50, 50});
    (void)child;
    struct Case {
        const char* what;
        Vector2 release;
        Log expected;
    };
    const Case cases[] = {
        {"released where pressed", {480, 540}, {"a:down 0", "a:up 0", "a:click 0"}},
        {"released on a child of it, after a drag",
         {580, 640},
         {"a:down 0", "a:begin 0", "a:drag 0", "a:up 0", "a:click 0", "a:end 0"}},
        // A release over another handler is no click anywhere (and that one gets nothing).
        {"released over another object",
         {1440, 540},
         {"a:down 0", "a:begin 0", "a:drag 0", "a:up 0", "a:end 0"}},
        {"released over nothing", {960, 100}, {"a:down 0", "a:begin 0", "a:drag 0", "a:up 0", "a:end 0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        log().clear();
        down(0, 480, 540);
        up(0, k.release.x, k.release.y);
        frame();
        // Releases further than the threshold drag first; a short one does not.
        EXPECT_EQ(log(), k.expected);
    }
}

TEST_F(EventSystemTest, SeveralPointersAreRoutedOnTheirOwn) {
    Image& left = imageBox("Left", m_canvas->gameObject(), {0.25f, 0.5f}, {400, 400});
    PointerRecorder& l = recorder(left.gameObject(), "left");
    Image& right = imageBox("Right", m_canvas->gameObject(), {0.75f, 0.5f}, {400, 400});
    PointerRecorder& r = recorder(right.gameObject(), "right");

    down(0, 480, 540);
    down(1, 1440, 540);
    moveTo(1, 1440, 600);
    moveTo(0, 400, 540);
    frame();
    moveTo(0, 380, 540);
    up(1, 1440, 620);
    moveTo(0, 360, 540);
    frame();
    EXPECT_EQ(log(), (Log{"left:down 0", "right:down 1", "right:begin 1", "right:drag 1", "left:begin 0",
                          "left:drag 0", "left:drag 0", "right:drag 1", "right:up 1", "right:click 1",
                          "right:end 1", "left:drag 0"}));
    for (const auto& e : l.received)
        EXPECT_EQ(e.pointerId, 0);
    for (const auto& e : r.received)
        EXPECT_EQ(e.pointerId, 1);
    // Each pointer's delta is measured from its own last position.
    EXPECT_EQ(l.received.back().delta, Vector2(-20, 0));
    EXPECT_EQ(r.received[r.received.size() - 4].delta, Vector2(0, 20));
    EXPECT_NE(EventSystem::current()->pointer(0), nullptr);
    EXPECT_EQ(EventSystem::current()->pointer(1), nullptr);
}

TEST_F(EventSystemTest, TwoControlsOnOneObjectEachFollowTheirOwnFinger) {
    GameObject& root =
        element("GameCanvas", m_canvas->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The stick's base on the left; the look zone covers the right two thirds and overlaps the base a little.
    Image& base = imageBox("Base", root, {0.2f, 0.3f}, {400, 400});
    Image& look = imageBox("Look", root, {0.6f, 0.5f}, {1200, 1080});
    look.color = Color(1, 1, 1, 0);
    auto* stick = root.addComponent<ZoneFollower>();
    stick->zone = base.rectTransform();
    auto* view = root.addComponent<ZoneFollower>();
    view->zone = look.rectTransform();

    down(0, 300, 300);  // finger 0 on the base only
    down(1, 1500, 700); // finger 1 on the look zone only
    frame();
    EXPECT_EQ(stick->pointer, 0);
    EXPECT_EQ(view->pointer, 1);
    moveTo(0, 340, 320);
    moveTo(1, 1400, 650);
    frame();
    // Each follows its own finger, in its own zone's local space.
    EXPECT_EQ(stick->lastLocal, Vector2(340 - 384, 320 - 324));
    EXPECT_EQ(view->lastLocal, Vector2(1400 - 1152, 650 - 540));
    EXPECT_EQ(stick->drags, 1);
    EXPECT_EQ(view->drags, 1);
    up(0, 340, 320);
    up(1, 1400, 650);
    frame();
    EXPECT_EQ(stick->pointer, -10);
    EXPECT_EQ(view->pointer, -10);

    // A press where the zones overlap (the look zone starts at x 552) reaches both controls.
    down(2, 560, 400);
    frame();
    EXPECT_EQ(stick->pointer, 2);
    EXPECT_EQ(view->pointer, 2);
    // Switched off, a control gets nothing more.
    view->setEnabled(false);
    moveTo(2, 580, 420);
    frame();
    EXPECT_EQ(stick->drags, 2);
    EXPECT_EQ(view->drags, 1);
}

TEST_F(EventSystemTest, ADragHandlerAboveThePressedObjectTakesTheDragAndThePressEndsThere) {
    GameObject& scroller = box("Scroller", m_canvas->gameObject(), {0.5f, 0.5f}, {800, 800});
    PointerRecorder& s = recorder(scroller, "scroller");
    (void)s;
    Image& item = imageBox("Item", scroller, {0.5f, 0.5f}, {200, 200});
    item.gameObject().addComponent<PressRecorder>()->label = "item";

    down(0, 960, 540);
    moveTo(0, 960, 600);
    up(0, 960, 540);
    frame();
    // The item took the press; the scroller takes the drag and the item gets its up when the drag begins,
    // so coming back over the item is no click.
    EXPECT_EQ(log(), (Log{"item:down 0", "scroller:begin 0", "item:up 0", "scroller:drag 0",
                          "scroller:drag 0", "scroller:end 0"}));
}

TEST_F(EventSystemTest, PressCameraIsNoneForOverlayAndTheCanvasCameraOtherwise) {
    Image& a = imageBox("A", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 200});
    PointerRecorder& rec = recorder(a.gameObject(), "a");
    down(0, 960, 540);
    up(0, 960, 540);
    frame();
    ASSERT_FALSE(rec.received.empty());
    EXPECT_EQ(rec.received.front().camera(), nullptr);

    GameObject& camObject = scene().createObject("Cam");
    auto* cam = camObject.addComponent<Camera>();
    cam->setAspect(1920.0f / 1080.0f);
    m_canvas->renderMode = RenderMode::ScreenSpaceCamera;
    m_canvas->worldCamera = cam;
    rec.received.clear();
    down(0, 960, 540);
    up(0, 960, 540);
    frame();
    ASSERT_FALSE(rec.received.empty());
    EXPECT_EQ(rec.received.front().camera(), cam);
    EXPECT_TRUE(EventSystem::current()->isPointerOverGameObject(0) == false); // released: no pointer 0 now
}

TEST_F(EventSystemTest, WithoutAnEventSystemNothingIsRouted) {
    Image& a = imageBox("A", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 200});
    recorder(a.gameObject(), "a");
    EventSystem::current()->setEnabled(false);
    down(0, 960, 540);
    up(0, 960, 540);
    frame();
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(EventSystemTest, CanvasesStackBySortingOrderForDrawingAndForPresses) {
    Canvas& upper = canvas("Upper");
    upper.sortingOrder = 5;
    Image& high = imageBox("High", upper.gameObject(), {0.5f, 0.5f}, {200, 200});
    recorder(high.gameObject(), "high");
    Image& low = imageBox("Low", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 200});
    recorder(low.gameObject(), "low");
    EXPECT_EQ(ui().drawOrder(), (std::vector<Canvas*>{m_canvas, &upper}));
    down(0, 960, 540);
    up(0, 960, 540);
    frame();
    EXPECT_EQ(log().front(), "high:down 0");
    const auto hits = ui().raycastAll({960, 540});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject.get(), &high.gameObject());
    EXPECT_EQ(hits[1].gameObject.get(), &low.gameObject());
}

TEST_F(EventSystemTest, IsPointerOverGameObjectWhileHeld) {
    imageBox("A", m_canvas->gameObject(), {0.5f, 0.5f}, {200, 200});
    down(0, 960, 540);
    down(1, 10, 10);
    frame();
    EXPECT_TRUE(EventSystem::current()->isPointerOverGameObject(0));
    EXPECT_FALSE(EventSystem::current()->isPointerOverGameObject(1));
}

} // namespace
} // namespace ui_test
