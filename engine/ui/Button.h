#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiCall.h"

#include <functional>
#include <vector>

namespace engine::ui {

/// A control that fires its calls when clicked: pressed and released over it by a touch or the left mouse
/// button, while interactable. Owned by its object.
class Button final : public Selectable, public PointerClickHandler {
    GW_REFLECT(Button);
    Button();
    ~Button() override;

    /// Calls made on each click, in order (see UiCall).
    std::vector<UiCall> onClick;

    /// Clicks it from code: fires the calls and listeners when it is active and interactable.
    void press();
    /// Code listeners, run after the calls; not copied with the object.
    void addClickListener(std::function<void()> listener);
    void removeAllClickListeners();

    void onPointerClick(PointerEventData& eventData) override;

private:
    std::vector<std::function<void()>> m_listeners;
};

} // namespace engine::ui
