#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/ui/RaycastResult.h"

namespace engine {
class Camera;
class GameObject;
} // namespace engine

namespace engine::ui {

/// The state of one pointer (a finger or a mouse button) as the event system routes it, handed to the
/// pointer handlers. One record lives per pointer from its press to its release.
struct PointerEventData {
    /// Touches 0, 1, ... in the order the fingers went down; mouse buttons -1 left, -2 right, -3 middle.
    int pointerId = 0;
    /// Where the pointer is, screen px from the bottom left.
    Vector2 position{0.0f};
    /// Movement since the pointer's previous event, px.
    Vector2 delta{0.0f};
    /// Where it went down, px.
    Vector2 pressPosition{0.0f};

    /// What is under the pointer now, and what was under it when it went down.
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    /// The camera of the press, for mapping the position into rects (none for overlay canvases).
    Handle<Camera> pressEventCamera;

    /// The object that took the press (it gets the up), the raycast target pressed, and the object that
    /// gets the drags.
    Handle<GameObject> pointerPress;
    Handle<GameObject> rawPointerPress;
    Handle<GameObject> pointerDrag;

    /// True between begin-drag and end-drag.
    bool dragging = false;
    /// Cleared when a drag took the pointer from the pressed object: the release then is no click.
    bool eligibleForClick = false;
    /// A handler of initializePotentialDrag may clear it to start dragging at the first move.
    bool useDragThreshold = true;

    /// Touches and the left mouse button: the pointers that press buttons.
    bool isPrimary() const { return pointerId >= 0 || pointerId == -1; }
    /// The press camera as a raw pointer for the conversion helpers (null for overlay).
    Camera* camera() const { return pressEventCamera.get(); }
};

} // namespace engine::ui
