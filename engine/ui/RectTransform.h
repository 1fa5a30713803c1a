#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeInfo.h"
#include "engine/ui/Rect.h"

#include <array>

namespace engine::ui {

/// Axis of a rect, for the size setters.
enum class RectAxis { Horizontal = 0, Vertical = 1 };

/// The box of an interface element inside its parent's box. Anchors are fractions of the parent rect
/// (0,0 bottom left, 1,1 top right); the pivot is a fraction of this rect and is where the object's
/// Transform sits. The anchored position is the pivot's offset from the anchor reference point (separate
/// anchors interpolated by the pivot); sizeDelta is the size minus the anchors' span. Units are canvas
/// units (reference pixels for a scaled canvas).
///
/// The RectTransform drives its object's Transform local x and y, and follows it: moving the Transform
/// (setting a world position, say) moves the anchored position with it. Until the element's first
/// layout (at the latest the interface's next pass, or the first query here) the RectTransform fields
/// decide, so a "position" written on an interface object in a scene file is replaced by its layout.
/// A root Canvas drives its own RectTransform and Transform (see Canvas). Owned by its object.
class RectTransform final : public Component {
    GW_REFLECT(RectTransform);

    Vector2 anchorMin() const { return m_anchorMin; }
    void setAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return m_anchorMax; }
    void setAnchorMax(Vector2 v);
    Vector2 pivot() const { return m_pivot; }
    void setPivot(Vector2 v);
    /// Pivot offset from the anchor reference point, canvas units.
    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 v);
    /// Size minus the anchors' span of the parent, canvas units.
    Vector2 sizeDelta() const { return m_sizeDelta; }
    void setSizeDelta(Vector2 v);
    /// Lower-left corner relative to the lower-left anchor, and upper-right relative to the upper-right.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 v);

    /// Sets the size along one axis, keeping the anchors (changes sizeDelta).
    void setSizeWithCurrentAnchors(RectAxis axis, float size);

    /// The rect in the object's local space: (-pivot * size, size).
    Rect rect() const;
    /// rect().size().
    Vector2 size() const { return rect().size(); }
    /// Corners in local space: bottom left, top left, top right, bottom right (z = 0).
    std::array<Vector3, 4> localCorners() const;
    /// The same corners in world space, through the whole transform chain (rotation and scale included).
    std::array<Vector3, 4> worldCorners() const;

    /// The RectTransform of the parent object, or null.
    RectTransform* parentRect() const;
    /// Brings this element's Transform (and its ancestors') up to date with the layout now.
    void updateLayout();
    /// Lays this element out against its parent's rect as it is now (the parent must be up to date):
    /// the interface's top-down pass.
    void layoutFromParent();

private:
    friend class Canvas;
    // After a setter: push now if the element has been laid out or is live, else wait for the first layout.
    void changed();
    Vector2 parentSize() const;
    Vector2 anchorReference() const;

    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_anchoredPosition{0, 0};
    Vector2 m_sizeDelta{100, 100};
    // The local x, y last written into the Transform; a difference means someone moved it.
    Vector2 m_appliedLocal{0, 0};
    bool m_applied = false;
};

} // namespace engine::ui
