/*
 * Sets up the running scene the widget tests share, and records what its components receive. SetUp
 * registers the types before the base fixture starts, then resets input, fixes the screen size,
 * installs the input hook and sets the default font. Recorders and call targets append text to one
 * process-wide log, which tests compare in order. The element helpers build on each other:
 * imageBox uses box, and box uses element.
 */
#include "UiFixture.h"

#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Gui.h"

namespace ui_test {

using namespace engine;

std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

GW_DEFINE_TYPE(PointerRecorder)
void PointerRecorder::reflect(TypeBuilder<PointerRecorder>& b) {
    b.field("label", &PointerRecorder::label);
}

void PointerRecorder::note(const char* what, const ui::PointerEventData& e) {
    // With label "rec", a press by pointer 0 is logged as "rec:down 0". The event is also copied
    // into received, so a test can inspect its data later.
    eventLog().push_back(label + ":" + what + " " + std::to_string(e.pointerId));
    received.push_back(e);
}

GW_DEFINE_TYPE(PressRecorder)
void PressRecorder::reflect(TypeBuilder<PressRecorder>& b) {
    b.field("label", &PressRecorder::label);
}
void PressRecorder::onPointerDown(ui::PointerEventData& e) {
    eventLog().push_back(label + ":down " + std::to_string(e.pointerId));
}
void PressRecorder::onPointerUp(ui::PointerEventData& e) {
    eventLog().push_back(label + ":up " + std::to_string(e.pointerId));
}
void PressRecorder::onPointerClick(ui::PointerEventData& e) {
    eventLog().push_back(label + ":click " + std::to_string(e.pointerId));
}

GW_DEFINE_TYPE(CallTarget)
void CallTarget::reflect(TypeBuilder<CallTarget>& b) {
    b.method("Ping", &CallTarget::Ping)
        .method("Shoot", &CallTarget::Shoot)
        .method("Flag", &CallTarget::Flag)
        .method("Amount", &CallTarget::Amount);
}

GW_DEFINE_TYPE(GuiCounter)
void GuiCounter::reflect(TypeBuilder<GuiCounter>&) {}

void GuiCounter::onGUI() {
    // Every event type other than Layout counts as a repaint. Counting comes before drawing, so
    // the first pass is labelled "pass 1".
    if (ui::Gui::eventType() == ui::GuiEventType::Layout)
        ++layouts;
    else
        ++repaints;
    ui::GuiStyle style;
    style.fontSize = 40;
    style.normal.textColor = Color(0, 0, 0.5f, 1);
    ui::Gui::label(ui::Rect(0, 0, 300, 20), "pass " + std::to_string(layouts + repaints), style);
}

void registerTestTypes() {
    ui::registerUiTypes();
    typeOf<PointerRecorder>();
    typeOf<PressRecorder>();
    typeOf<CallTarget>();
    typeOf<GuiCounter>();
}

std::string assetsFolder() {
    const char* env = std::getenv("GW_ASSETS");
    return env ? env : GW_BUILD_ASSET_DIR;
}

void UiFixture::SetUp() {
    registerTestTypes();
    SceneFixture::SetUp();
    Input::reset();
    ui::Screen::setFallbackSize(1920, 1080);
    Runtime::Hooks hooks;
    hooks.pollInput = [] { Input::beginFrame(Time::deltaTime()); };
    Runtime::instance().setHooks(hooks);
    // Loaded once, by the first SetUp in the process, and reused by later tests. A failed load is
    // therefore reported only in that first test.
    static std::shared_ptr<ui::FontAsset> font = [] {
        AssetStore store(assetsFolder());
        std::string error;
        auto f = std::static_pointer_cast<ui::FontAsset>(
            ui::FontAsset::load(store, ui::FontAsset::kDefaultPath, error));
        EXPECT_TRUE(f) << error;
        return f;
    }();
    ui::FontAsset::setDefaultFont(font);
    // The log is static and outlives each test, so entries from the previous one must go.
    eventLog().clear();
}

void UiFixture::TearDown() {
    Runtime::instance().setHooks({});
    Input::reset();
    SceneFixture::TearDown();
}

ui::Canvas& UiFixture::canvas(const std::string& name) {
    GameObject& o = scene().createObject(name);
    o.addComponent<ui::RectTransform>();
    // The canvas keeps its default settings. Its 1920 x 1080 reference resolution matches the
    // fallback screen, which gives scale 1.
    return *o.addComponent<ui::Canvas>();
}

ui::EventSystem& UiFixture::eventSystem() {
    return *scene().createObject("EventSystem").addComponent<ui::EventSystem>();
}

GameObject& UiFixture::element(const std::string& name, GameObject& parent, Vector2 anchorMin,
                               Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    GameObject& o = scene().createObject(name);
    o.transform().setParent(&parent.transform(), false);
    auto* rt = o.addComponent<ui::RectTransform>();
    rt->setAnchorMin(anchorMin);
    rt->setAnchorMax(anchorMax);
    rt->setPivot(pivot);
    // The size is added to the span between the anchors: anchors 0 to 1 across 1920 with a width
    // of -40 give 1880.
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return o;
}

GameObject& UiFixture::box(const std::string& name, GameObject& parent, Vector2 anchor, Vector2 size) {
    // Equal anchors leave no span to stretch, so size is the full size: 200 x 100 at anchor 0.5
    // covers x 860 to 1060.
    return element(name, parent, anchor, anchor, {0.5f, 0.5f}, {0, 0}, size);
}

ui::Image& UiFixture::imageBox(const std::string& name, GameObject& parent, Vector2 anchor, Vector2 size) {
    return *box(name, parent, anchor, size).addComponent<ui::Image>();
}

} // namespace ui_test
