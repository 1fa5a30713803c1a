#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeInfo.h"
#include "engine/ui/ColorBlock.h"
#include "engine/ui/PointerHandlers.h"

#include <vector>

namespace engine::ui {

class Graphic;

/// How a control shows its state: not at all, or by tinting its target graphic.
enum class SelectableTransition { None = 0, ColorTint = 1 };

/// Base of the controls (Button, Toggle, Slider): the interactable switch and the state tint of the
/// target graphic (normal, pressed while a touch or the left mouse button holds it, disabled when not
/// interactable). A control takes the presses of the graphics below it, so they do not reach the objects
/// above it. The target graphic defaults to the Graphic on the control's own object. Owned by its object.
class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
    GW_REFLECT(Selectable);
    ~Selectable() override;

    /// Off: the control ignores pointers and shows its disabled tint.
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    Handle<Graphic> targetGraphic;
    ColorBlock colors;

    /// Interactable, enabled and active.
    bool isInteractable() const;
    /// A pointer that pressed it is still down.
    bool isPressed() const { return !m_pressedBy.empty(); }

    void onPointerDown(PointerEventData& eventData) override;
    void onPointerUp(PointerEventData& eventData) override;

protected:
    Selectable() = default;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    Color stateColor() const;
    void applyTint(bool instant);

    std::vector<int> m_pressedBy;
    Color m_tint{1, 1, 1, 1};
    Color m_fadeFrom{1, 1, 1, 1};
    Color m_fadeTo{1, 1, 1, 1};
    float m_fadeTime = 0;
};

} // namespace engine::ui
