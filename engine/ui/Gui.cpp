#include "engine/ui/Gui.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/InterfaceSystem.h"

namespace engine::ui {
namespace {
GuiEventType s_eventType = GuiEventType::Layout;
} // namespace

void Gui::label(const Rect& position, std::string_view text, const GuiStyle& style) {
    Scene* scene = SceneManager::instance().activeScene();
    if (!scene) return;
    // The first label of a scene makes its interface system, which then runs the Repaint passes.
    InterfaceSystem& system = scene->system<InterfaceSystem>();
    if (s_eventType != GuiEventType::Repaint) return;
    system.addLabel({position, std::string(text), style});
}

void Gui::label(const Rect& position, std::string_view text) {
    GuiStyle style;
    style.normal.textColor = Color(1, 1, 1, 1);
    label(position, text, style);
}

GuiEventType Gui::eventType() {
    return s_eventType;
}
void Gui::setEventType(GuiEventType type) {
    s_eventType = type;
}

} // namespace engine::ui
