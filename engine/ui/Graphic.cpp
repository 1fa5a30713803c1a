/*
 * Supplies what interface drawables share: a RectTransform, added on awake when missing, the root
 * canvas above them and the final vertex colour.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

GW_DEFINE_TYPE(Graphic)
void Graphic::reflect(TypeBuilder<Graphic>& b) {
    b.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

Graphic::~Graphic() = default;

RectTransform* Graphic::rectTransform() const {
    return gameObject().getComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    Canvas* c = gameObject().getComponentInParent<Canvas>();
    return c ? c->rootCanvas() : nullptr;
}

void Graphic::awake() {
    if (!gameObject().getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
}

Color Graphic::drawColor() const {
    return {color.r * m_tint.r, color.g * m_tint.g, color.b * m_tint.b, color.a * m_tint.a * m_fadeAlpha};
}

} // namespace engine::ui
