/*
 * Keeps an on/off state and shows it through the fade alpha of a graphic. A primary click goes
 * through setIsOn(), which stores the state and updates the graphic before it runs the calls and
 * then the listeners, so handlers already see the new state.
 */
#include "engine/ui/Toggle.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

GW_DEFINE_TYPE(Toggle)
void Toggle::reflect(TypeBuilder<Toggle>& b) {
    b.base<Selectable>()
        .field("graphic", &Toggle::graphic)
        .property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify)
        .field("onValueChanged", &Toggle::onValueChanged)
        .method("SetIsOn", &Toggle::setIsOn);
}

Toggle::Toggle() = default;
Toggle::~Toggle() = default;

void Toggle::setIsOn(bool on) {
    // A handler that sets the value it was just given stops here instead of firing everything
    // again.
    if (on == m_isOn) return;
    m_isOn = on;
    showGraphic();
    invokeAll(onValueChanged, on, "Toggle '" + gameObject().name() + "'");
    // A listener may add or clear listeners while it runs; the copy keeps this loop valid.
    const auto listeners = m_listeners;
    for (const auto& l : listeners)
        l(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    m_isOn = on;
    showGraphic();
}

void Toggle::addValueChangedListener(std::function<void(bool)> listener) {
    m_listeners.push_back(std::move(listener));
}
void Toggle::removeAllValueChangedListeners() {
    m_listeners.clear();
}

void Toggle::onPointerClick(PointerEventData& e) {
    if (e.isPrimary() && isInteractable()) setIsOn(!m_isOn);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    showGraphic();
}

void Toggle::update() {
    Selectable::update();
    showGraphic();
}

void Toggle::showGraphic() {
    if (Graphic* g = graphic.get()) g->setFadeAlpha(m_isOn ? 1.0f : 0.0f);
}

} // namespace engine::ui
