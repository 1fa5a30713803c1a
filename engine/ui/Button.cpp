/*
 * Turns a click into calls: a primary pointer's click takes the same path as the reflected "Press"
 * method, through press(), which does nothing while the button is not interactable.
 */
#include "engine/ui/Button.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerEventData.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

GW_DEFINE_TYPE(Button)
void Button::reflect(TypeBuilder<Button>& b) {
    b.base<Selectable>().field("onClick", &Button::onClick).method("Press", &Button::press);
}

Button::Button() = default;
Button::~Button() = default;

void Button::press() {
    if (!isInteractable()) return;
    invokeAll(onClick, nullptr, "Button '" + gameObject().name() + "'");
    // Runs over a copy, since a listener may add or remove listeners while it is being called.
    const auto listeners = m_listeners;
    for (const auto& l : listeners)
        l();
}

void Button::addClickListener(std::function<void()> listener) {
    m_listeners.push_back(std::move(listener));
}
void Button::removeAllClickListeners() {
    m_listeners.clear();
}

void Button::onPointerClick(PointerEventData& e) {
    if (e.isPrimary()) press();
}

} // namespace engine::ui
