/*
 * Tracks which pointers hold a control and fades its target graphic's tint towards the colour of
 * its state. Pointer events change the set of holders and retarget the fade through applyTint();
 * update() does the same every frame and then advances the fade. Enabling jumps straight to the
 * state colour, and disabling forgets the holders and sets the graphic's tint to white.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

#include <algorithm>

namespace engine::ui {

GW_DEFINE_TYPE(ColorBlock)
void ColorBlock::reflect(TypeBuilder<ColorBlock>& b) {
    b.field("normalColor", &ColorBlock::normalColor)
        .field("pressedColor", &ColorBlock::pressedColor)
        .field("disabledColor", &ColorBlock::disabledColor)
        .field("colorMultiplier", &ColorBlock::colorMultiplier)
        .field("fadeDuration", &ColorBlock::fadeDuration);
}

GW_DEFINE_TYPE(Selectable)
void Selectable::reflect(TypeBuilder<Selectable>& b) {
    b.field("interactable", &Selectable::interactable)
        .field("transition", &Selectable::transition)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("colors", &Selectable::colors);
}

Selectable::~Selectable() = default;

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled();
}

void Selectable::onPointerDown(PointerEventData& e) {
    if (!e.isPrimary() || !isInteractable()) return;
    // Each pointer is listed once, so a single release removes it. With two touches down the
    // control stays pressed until both are up.
    if (std::find(m_pressedBy.begin(), m_pressedBy.end(), e.pointerId) == m_pressedBy.end())
        m_pressedBy.push_back(e.pointerId);
    applyTint(false);
}

void Selectable::onPointerUp(PointerEventData& e) {
    // No interactable check here: a control switched off during a press must still forget the
    // pointer. An id that is not listed is ignored.
    std::erase(m_pressedBy, e.pointerId);
    applyTint(false);
}

void Selectable::awake() {
    // A graphic set beforehand is kept. Without any Graphic the handle stays null and the tint
    // code skips it.
    if (!targetGraphic) targetGraphic = gameObject().getComponent<Graphic>();
}

void Selectable::onEnable() {
    applyTint(true);
}

void Selectable::onDisable() {
    // A release may not arrive while disabled, and a leftover id would show the control as pressed
    // when enabled again.
    m_pressedBy.clear();
    if (Graphic* g = targetGraphic.get(); g && transition == SelectableTransition::ColorTint)
        g->setTint(Color(1, 1, 1, 1));
}

Color Selectable::stateColor() const {
    // Disabled wins over pressed, so a held control greys out as soon as interactable is cleared.
    Color c = !interactable ? colors.disabledColor : isPressed() ? colors.pressedColor : colors.normalColor;
    const float k = colors.colorMultiplier;
    // Alpha is scaled too, and each channel is capped at 1: with a multiplier of 1.5, 0.6 becomes
    // 0.9 and 0.8 becomes 1.
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f),
            std::min(c.a * k, 1.0f)};
}

void Selectable::applyTint(bool instant) {
    const Color want = stateColor();
    if (instant || colors.fadeDuration <= 0) {
        m_tint = m_fadeFrom = m_fadeTo = want;
        m_fadeTime = colors.fadeDuration;
    } else if (want != m_fadeTo) {
        // Starting from the tint on show avoids a jump when the state changes in mid-fade. An
        // unchanged target does not get here, so the call made every frame does not restart the
        // fade.
        m_fadeFrom = m_tint;
        m_fadeTo = want;
        m_fadeTime = 0;
    }
    if (Graphic* g = targetGraphic.get(); g && transition == SelectableTransition::ColorTint)
        g->setTint(m_tint);
}

void Selectable::update() {
    // Interactable is a plain field, so a change shows up here.
    applyTint(false);
    if (m_tint == m_fadeTo) return;
    m_fadeTime += Time::deltaTime();
    const float t = colors.fadeDuration > 0 ? math::clamp01(m_fadeTime / colors.fadeDuration) : 1.0f;
    m_tint =
        Color(m_fadeFrom.r + (m_fadeTo.r - m_fadeFrom.r) * t, m_fadeFrom.g + (m_fadeTo.g - m_fadeFrom.g) * t,
              m_fadeFrom.b + (m_fadeTo.b - m_fadeFrom.b) * t, m_fadeFrom.a + (m_fadeTo.a - m_fadeFrom.a) * t);
    // Rounding in the blend can miss the target by a hair, and the equality test above would then
    // never end the fade.
    if (t >= 1) m_tint = m_fadeTo;
    if (Graphic* g = targetGraphic.get(); g && transition == SelectableTransition::ColorTint)
        g->setTint(m_tint);
}

} // namespace engine::ui
