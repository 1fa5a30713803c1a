#pragma once
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Camera;
class GameObject;
} // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

/// One raycast target under a screen point. Valid for the frame it was made in.
struct RaycastResult {
    Handle<GameObject> gameObject;
    Handle<Graphic> graphic;
    Handle<Canvas> canvas;
    /// The camera the point was mapped through: null for overlay canvases.
    Handle<Camera> eventCamera;
    /// The point on the graphic's plane, world space.
    Vector3 worldPosition{0.0f};
    /// The screen point, px from the bottom left.
    Vector2 screenPosition{0.0f};
    /// Drawing order of the graphic in all interfaces (higher is drawn later, on top).
    int depth = 0;

    bool isValid() const { return static_cast<bool>(gameObject); }
};

} // namespace engine::ui
