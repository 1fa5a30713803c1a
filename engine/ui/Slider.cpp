/*
 * Keeps a number in a range and ties it to the anchors of a fill and a handle rect. A press or
 * drag is mapped into the area the handle moves in, turned into a fraction and passed to
 * setNormalizedValue() and setValue(), which moves the visuals before telling the calls and
 * listeners. Writes through setValueWithoutNotify() skip that notice. The visuals are also
 * refreshed every frame, because the range and direction are plain fields that can change without
 * a setter.
 */
#include "engine/ui/Slider.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::ui {

GW_DEFINE_TYPE(Slider)
void Slider::reflect(TypeBuilder<Slider>& b) {
    // The value property writes without notice, so loading fires no calls; the SetValue method
    // goes through the notifying path.
    b.base<Selectable>()
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("direction", &Slider::direction)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .property("value", &Slider::value, &Slider::setValueWithoutNotify)
        .field("onValueChanged", &Slider::onValueChanged)
        .method("SetValue", &Slider::setValue);
}

Slider::Slider() = default;
Slider::~Slider() = default;

float Slider::clampValue(float v) const {
    // The range may be given backwards, and std::clamp needs its lower bound first.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? math::round(v) : v;
}

// Stored as given, so that reading a file in any field order gives the same value; clamped on the way out.
float Slider::value() const {
    return clampValue(m_value);
}

void Slider::setValue(float v) {
    const float before = value();
    m_value = clampValue(v);
    updateVisuals();
    // Compared with the clamped old value, so pushing further past an end fires nothing.
    if (m_value == before) return;
    invokeAll(onValueChanged, m_value, "Slider '" + gameObject().name() + "'");
    // Works on a copy, since a listener may add or remove listeners while the loop runs.
    const auto listeners = m_listeners;
    for (const auto& l : listeners)
        l(m_value);
}

void Slider::setValueWithoutNotify(float v) {
    m_value = v;
    // Before awake the number is only stored; onEnable() places the visuals.
    if (awoken()) updateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A backwards range works: with min 10 and max 0, a value
    // of 7.5 gives 0.25.
    if (minValue == maxValue) return 0.0f;
    return math::clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::setNormalizedValue(float v) {
    setValue(minValue + (maxValue - minValue) * math::clamp01(v));
}

void Slider::addValueChangedListener(std::function<void(float)> listener) {
    m_listeners.push_back(std::move(listener));
}
void Slider::removeAllValueChangedListeners() {
    m_listeners.clear();
}

int Slider::axis() const {
    // The result indexes a Vector2: 0 is x, 1 is y.
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

RectTransform* Slider::clickRect() const {
    // The parent is used because the handle itself moves with the value, while its anchors are
    // fractions of that parent.
    if (RectTransform* h = handleRect.get(); h && h->parentRect()) return h->parentRect();
    if (RectTransform* f = fillRect.get(); f && f->parentRect()) return f->parentRect();
    return gameObject().getComponent<RectTransform>();
}

void Slider::updateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        // The cross axis keeps 0 to 1. At 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed,
        // and a reversed handle sits at 0.7.
        Vector2 min(0, 0), max(1, 1);
        if (reversed())
            min[a] = 1 - n;
        else
            max[a] = n;
        // Setting an anchor can lay out the whole parent chain, so unchanged values are skipped;
        // this runs every frame.
        if (fill->anchorMin() != min) fill->setAnchorMin(min);
        if (fill->anchorMax() != max) fill->setAnchorMax(max);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 min(0, 0), max(1, 1);
        min[a] = max[a] = reversed() ? 1 - n : n;
        if (handle->anchorMin() != min) handle->setAnchorMin(min);
        if (handle->anchorMax() != max) handle->setAnchorMax(max);
    }
}

void Slider::setFromPointer(const PointerEventData& e) {
    RectTransform* area = clickRect();
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::screenPointToLocalPointInRectangle(*area, e.position, e.camera(), local))
        return;
    const Rect r = area->rect();
    const int a = axis();
    // A collapsed area has no length to divide by, so the value stays as it is.
    if (r.size()[a] <= 0) return;
    // Subtracting the rect's corner turns the pivot-relative point into a distance from the edge.
    // In a 200 wide area with a centred pivot, x = 0 gives 100 / 200 = 0.5; a grab offset of 4
    // makes it 0.48.
    const float t = math::clamp01((local - r.position() - m_offset)[a] / r.size()[a]);
    setNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    // The base class makes the same check but returns nothing, so it is repeated before the value
    // may change.
    if (!e.isPrimary() || !isInteractable()) return;
    // Clears the offset of an earlier grab, which would otherwise shift a press on the track.
    m_offset = Vector2(0, 0);
    RectTransform* handle = handleRect.get();
    if (handle && RectTransformUtility::rectangleContainsScreenPoint(*handle, e.position, e.camera())) {
        // Grabbing the handle: remember where on it, relative to its centre.
        Vector2 local;
        if (RectTransformUtility::screenPointToLocalPointInRectangle(*handle, e.position, e.camera(), local))
            m_offset = local - handle->rect().center();
        // The value stays as it is until the pointer drags.
        return;
    }
    setFromPointer(e);
}

void Slider::onDrag(PointerEventData& e) {
    if (e.isPrimary() && isInteractable()) setFromPointer(e);
}

void Slider::onInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Slider::onEnable() {
    Selectable::onEnable();
    updateVisuals();
}

void Slider::update() {
    Selectable::update();
    updateVisuals();
}

} // namespace engine::ui
