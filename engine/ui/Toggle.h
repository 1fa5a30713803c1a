#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiCall.h"

#include <functional>
#include <vector>

namespace engine::ui {

/// An on/off control: a click flips it. Its `graphic` (a checkmark) shows while it is on. Owned by its
/// object.
class Toggle final : public Selectable, public PointerClickHandler {
    GW_REFLECT(Toggle);
    Toggle();
    ~Toggle() override;

    /// Shown when on, hidden (fully transparent) when off.
    Handle<Graphic> graphic;
    /// Calls made when the state changes (with sendValue they get the new state).
    std::vector<UiCall> onValueChanged;

    bool isOn() const { return m_isOn; }
    /// Sets the state; a change fires onValueChanged and the listeners.
    void setIsOn(bool on);
    /// Sets the state without firing anything (scene files and `set` actions write it this way).
    void setIsOnWithoutNotify(bool on);
    /// Code listeners, run after the calls with the new state; not copied with the object.
    void addValueChangedListener(std::function<void(bool)> listener);
    void removeAllValueChangedListeners();

    void onPointerClick(PointerEventData& eventData) override;

protected:
    void onEnable() override;
    void update() override;

private:
    void showGraphic();

    bool m_isOn = true;
    std::vector<std::function<void(bool)>> m_listeners;
};

} // namespace engine::ui
