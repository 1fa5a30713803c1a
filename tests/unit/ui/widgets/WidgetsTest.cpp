#include "UiFixture.h"

#include "engine/core/Log.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

using namespace engine;
using namespace engine::ui;

namespace ui_test {
namespace {

using Log = std::vector<std::string>;

class WidgetsTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        std::string error;
        ASSERT_TRUE(SceneManager::instance().loadScene("Widgets", &error)) << error;
        frame();
        log().clear();
    }
    template <class T>
    T& widget(const std::string& path) {
        GameObject* o = scene().findByPath(path);
        EXPECT_TRUE(o) << path;
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_TRUE(c) << path;
        return *c;
    }
    void click(int id, float x, float y) {
        down(id, x, y);
        up(id, x, y);
        frame();
    }
};

TEST_F(WidgetsTest, AButtonCallsItsBindingsByNameWithTheirArgument) {
    // Over the label, which bubbles to the button.
    click(0, 200, 150);
    // The operation without a parameter is called without the argument.
    EXPECT_EQ(log(), (Log{"Shoot 1", "Ping"}));

    log().clear();
    click(-2, 200, 150); // the right mouse button does not click
    click(-1, 200, 150); // the left one does
    EXPECT_EQ(log(), (Log{"Shoot 1", "Ping"}));

    log().clear();
    Button& b = widget<Button>("Canvas/Shoot");
    int listened = 0;
    b.addClickListener([&] { ++listened; });
    b.interactable = false;
    click(0, 200, 150);
    b.press();
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(listened, 0);
    b.interactable = true;
    b.press();
    EXPECT_EQ(log(), (Log{"Shoot 1", "Ping"}));
    EXPECT_EQ(listened, 1);
}

TEST_F(WidgetsTest, ABindingThatCannotBeCalledLogsOneLineNamingTheButton) {
    // Scene files cannot hold such a binding (loading refuses it); code can still make one.
    widget<Button>("Canvas/Broken").onClick[0].method = "Nope";
    engine::Log::clear();
    click(0, 200, 350);
    const auto lines = engine::Log::drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Button 'Broken'"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("no operation 'Nope'"), std::string::npos) << lines[0].text;
}

TEST_F(WidgetsTest, AButtonTintsItsGraphicWhilePressedAndWhenNotInteractable) {
    Button& b = widget<Button>("Canvas/Shoot");
    Image& img = widget<Image>("Canvas/Shoot");
    EXPECT_EQ(b.targetGraphic.get(), &img); // defaults to the button's own graphic
    EXPECT_EQ(img.tint(), Color(1, 1, 1, 1));
    down(0, 200, 150);
    frame();
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(img.tint(), Color(0.5f, 0.5f, 0.5f, 1));
    up(0, 1000, 1000);
    frame();
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(img.tint(), Color(1, 1, 1, 1));
    b.interactable = false;
    frame();
    EXPECT_EQ(img.tint(), b.colors.disabledColor);
    EXPECT_EQ(img.drawColor().a, b.colors.disabledColor.a);
}

TEST_F(WidgetsTest, AToggleFlipsOnClickAndReportsItsNewState) {
    Toggle& t = widget<Toggle>("Canvas/Sound");
    Image& check = widget<Image>("Canvas/Sound/Check");
    EXPECT_FALSE(t.isOn());
    EXPECT_EQ(check.fadeAlpha(), 0.0f);
    // The sound toggle sits 100 px in from the top-right corner; its checkmark is no raycast target, so a
    // press on it reaches the toggle's own image.
    click(0, 1920 - 140, 1080 - 140);
    EXPECT_TRUE(t.isOn());
    EXPECT_EQ(check.fadeAlpha(), 1.0f);
    click(0, 1920 - 140, 1080 - 140);
    EXPECT_FALSE(t.isOn());
    EXPECT_EQ(log(), (Log{"Flag true", "Flag false"}));

    // Code and scene data set the state in different ways: setIsOn reports a change, the field does not.
    log().clear();
    t.setIsOn(true);
    t.setIsOn(true);
    const FieldInfo* field = t.type().findField("isOn");
    ASSERT_TRUE(field);
    ReadContext ctx;
    ASSERT_TRUE(field->read(&t, false, ctx));
    EXPECT_FALSE(t.isOn());
    EXPECT_EQ(log(), (Log{"Flag true"}));
}

TEST_F(WidgetsTest, ASliderFollowsPressAndDragAndPlacesItsFillAndHandle) {
    Slider& s = widget<Slider>("Canvas/Sensitivity");
    RectTransform& fill = widget<RectTransform>("Canvas/Sensitivity/Fill Area/Fill");
    RectTransform& handle = widget<RectTransform>("Canvas/Sensitivity/Handle Area/Handle");
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    EXPECT_EQ(fill.anchorMax(), Vector2(0.5f, 1));
    EXPECT_EQ(handle.anchorMin(), Vector2(0.5f, 0));
    EXPECT_NEAR(handle.worldCorners()[0].x, 400 + 200 - 10, 1e-3);

    // The slider spans x 400..800; a press a quarter along sets 0.25 at once, and drags need no threshold.
    down(0, 500, 420);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    moveTo(0, 503, 420);
    frame();
    EXPECT_NEAR(s.value(), 0.2575f, 1e-5);
    moveTo(0, 2000, 420);
    up(0, 2000, 420);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    EXPECT_EQ(fill.anchorMax(), Vector2(1, 1));
    EXPECT_EQ(log(), (Log{"Amount 0.250000", "Amount 0.257500", "Amount 1.000000"}));

    // A press on the handle keeps the grab offset: no jump, then the drag moves by the pointer's travel.
    s.setValueWithoutNotify(0.5f);
    frame();
    log().clear();
    down(0, 605, 420);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    moveTo(0, 705, 420);
    up(0, 705, 420);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 0.75f);
    EXPECT_EQ(log(), (Log{"Amount 0.750000"}));
}

TEST_F(WidgetsTest, SliderValueIsClampedRoundedAndReversible) {
    Slider& s = widget<Slider>("Canvas/Sensitivity");
    std::vector<float> heard;
    s.addValueChangedListener([&](float v) { heard.push_back(v); });
    s.setValue(7);
    EXPECT_EQ(s.value(), 1.0f);
    s.setValue(1.5f); // clamps to the same value: no change reported
    s.minValue = 0;
    s.maxValue = 10;
    s.wholeNumbers = true;
    s.setValue(2.5f); // to the even neighbour
    EXPECT_EQ(s.value(), 2.0f);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.2f);
    EXPECT_EQ(heard, (std::vector<float>{1.0f, 2.0f}));

    s.direction = SliderDirection::RightToLeft;
    s.updateVisuals();
    RectTransform& fill = widget<RectTransform>("Canvas/Sensitivity/Fill Area/Fill");
    EXPECT_EQ(fill.anchorMin(), Vector2(0.8f, 0));
    EXPECT_EQ(fill.anchorMax(), Vector2(1, 1));
    // Pressing near the right end of a reversed slider sets a small value.
    down(0, 790, 420);
    up(0, 790, 420);
    frame();
    EXPECT_EQ(s.value(), 0.0f);
}

TEST_F(WidgetsTest, CopiesOfControlsKeepTheirBindingsPointingIntoTheCopy) {
    // A button bound to an object inside its own hierarchy: the copy's binding calls the copy.
    GameObject& proto = scene().createObject("Proto");
    proto.addComponent<RectTransform>();
    proto.addComponent<CallTarget>();
    auto* b = proto.addComponent<Button>();
    b->onClick.push_back({Handle<GameObject>(proto), "CallTarget", "Shoot", 3, false});
    GameObject& copy = instantiate(proto);
    Button* cb = copy.getComponent<Button>();
    ASSERT_TRUE(cb);
    ASSERT_EQ(cb->onClick.size(), 1u);
    EXPECT_EQ(cb->onClick[0].target.get(), &copy);
    EXPECT_EQ(cb->onClick[0].argument, 3);
}

TEST_F(WidgetsTest, SceneFieldsReadBackUnderTheirNames) {
    Text& label = widget<Text>("Canvas/Shoot/Label");
    EXPECT_EQ(label.text, "Shoot <#E0C587>1</color>");
    EXPECT_EQ(label.fontSize, 40);
    EXPECT_EQ(label.alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label.horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_EQ(label.color, Color(1, 1, 1, 1));
    Canvas& c = widget<Canvas>("Canvas");
    EXPECT_EQ(c.uiScaleMode, ScaleMode::ScaleWithScreenSize);
    // The dump writes every widget field under its scene-file name.
    WriteContext ctx;
    ctx.reference = [](const Object* o) { return nlohmann::json(o ? o->instanceId() : 0); };
    const nlohmann::json slider = writeGroup(typeOf<Slider>(), &widget<Slider>("Canvas/Sensitivity"), ctx);
    for (const char* key : {"interactable", "transition", "targetGraphic", "colors", "fillRect", "handleRect",
                            "direction", "minValue", "maxValue", "wholeNumbers", "value", "onValueChanged"})
        EXPECT_TRUE(slider.contains(key)) << key;
    EXPECT_EQ(slider["onValueChanged"][0]["method"], "Amount");
    const nlohmann::json rect =
        writeGroup(typeOf<RectTransform>(), &widget<RectTransform>("Canvas/Shoot"), ctx);
    EXPECT_EQ(rect["anchoredPosition"], nlohmann::json::array({100, 100}));
}

} // namespace
} // namespace ui_test
