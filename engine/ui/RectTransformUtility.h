#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class RectTransform;

/// Conversions between screen points and interface rects. Screen points are px from the bottom left.
/// `camera` is the canvas's event camera: none for overlay canvases, whose world space is the screen's
/// pixels. Each conversion lays the rect out first.
class RectTransformUtility {
public:
    /// Where the ray through the screen point meets the rect's plane, world space. False when the ray runs
    /// parallel to the plane or (with a camera) meets it behind the camera. The point may lie outside the
    /// rect.
    static bool screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector3& worldPoint);
    /// The same point in the rect's local space, relative to its pivot (not the anchored position). True
    /// whenever the plane is met, even outside the rect; false leaves `localPoint` alone.
    static bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
    /// The screen point falls in the rect (min edges inclusive, max exclusive).
    static bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const Camera* camera);
    /// World point to screen px; with no camera, its x and y.
    static Vector2 worldToScreenPoint(const Camera* camera, Vector3 worldPoint);
    /// The rect's bounds on screen, px from the bottom left, seen through its root canvas's camera (none
    /// for overlay canvases). False when the rect is under no canvas.
    static bool screenRect(const RectTransform& rect, Rect& out);
    /// The ray through a screen point: from the camera's near plane along its view, or (no camera) a line
    /// along +Z through (x, y, 0). The direction is normalised.
    static void screenPointToRay(const Camera* camera, Vector2 screenPoint, Vector3& origin,
                                 Vector3& direction);
};

} // namespace engine::ui
