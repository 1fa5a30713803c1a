#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiCall.h"

#include <functional>
#include <vector>

namespace engine::ui {

class RectTransform;

/// Which way a slider's value grows.
enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

/// A value between minValue and maxValue set by pressing or dragging along the control. The fill rect
/// stretches from the start to the value and the handle rect sits at it (both by their anchors); a press
/// or drag maps the pointer into the handle's parent rect (else the fill's parent, else the slider's
/// own). A press on the handle keeps the grab offset, so the handle does not jump. Drags start at once,
/// with no threshold. Owned by its object.
class Slider final : public Selectable, public DragHandler, public InitializePotentialDragHandler {
    GW_REFLECT(Slider);
    Slider();
    ~Slider() override;

    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    /// Rounds the value to whole numbers.
    bool wholeNumbers = false;
    /// Calls made when the value changes (with sendValue they get the new value).
    std::vector<UiCall> onValueChanged;

    /// The value, clamped to the range (and rounded with wholeNumbers).
    float value() const;
    /// Sets the value; a change fires onValueChanged and the listeners.
    void setValue(float value);
    /// Sets the value without firing anything (scene files and `set` actions write it this way).
    void setValueWithoutNotify(float value);
    /// The value as a fraction of the range, 0 to 1.
    float normalizedValue() const;
    void setNormalizedValue(float value);
    /// Code listeners, run after the calls with the new value; not copied with the object.
    void addValueChangedListener(std::function<void(float)> listener);
    void removeAllValueChangedListeners();

    /// Places the fill and the handle for the current value (done every frame and on every change).
    void updateVisuals();

    void onPointerDown(PointerEventData& eventData) override;
    void onDrag(PointerEventData& eventData) override;
    void onInitializePotentialDrag(PointerEventData& eventData) override;

protected:
    void onEnable() override;
    void update() override;

private:
    float clampValue(float v) const;
    void setFromPointer(const PointerEventData& eventData);
    int axis() const;
    bool reversed() const;
    RectTransform* clickRect() const;

    float m_value = 0.0f;
    Vector2 m_offset{0.0f};
    std::vector<std::function<void(float)>> m_listeners;
};

} // namespace engine::ui
