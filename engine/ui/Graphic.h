#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"

namespace engine::ui {

class Canvas;
class RectTransform;
namespace detail {
class UiGeometry;
}

/// Base of what an interface draws in its RectTransform (Image, Text). Drawn in hierarchy order below its
/// canvas, later siblings on top; a raycast target takes pointer presses over its rect, hiding whatever is
/// under it. Owned by its object.
class Graphic : public Component {
    GW_REFLECT(Graphic);
    ~Graphic() override;

    /// Colour and opacity, multiplied into the texture or the glyphs.
    Color color{1, 1, 1, 1};
    /// Takes pointer presses over its rect (even where it is transparent).
    bool raycastTarget = true;

    /// The RectTransform on this object, or null.
    RectTransform* rectTransform() const;
    /// The root canvas it draws on, or null when it is not below a canvas.
    Canvas* canvas() const;

    /// A colour a control lays over the graphic (a button's pressed tint); not saved. White by default.
    Color tint() const { return m_tint; }
    void setTint(Color tint) { m_tint = tint; }
    /// An opacity a control lays over the graphic (a toggle's checkmark); not saved. 1 by default.
    float fadeAlpha() const { return m_fadeAlpha; }
    void setFadeAlpha(float alpha) { m_fadeAlpha = alpha; }
    /// color x tint x fade alpha: what the vertices get.
    Color drawColor() const;

    /// Adds this graphic's quads, in world space, for drawing on `root`.
    virtual void populate(detail::UiGeometry& out, const Canvas& root) = 0;

protected:
    Graphic() = default;
    /// Gives the object a RectTransform when it has none.
    void awake() override;

private:
    Color m_tint{1, 1, 1, 1};
    float m_fadeAlpha = 1.0f;
};

} // namespace engine::ui
