#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/ui/PointerHandlers.h"

namespace engine {
class Camera;
class GameObject;
namespace ui {
class RectTransform;
}
} // namespace engine

namespace game {

/// The drag area that turns the camera: the pointer that presses inside the look zone turns the view by
/// `lookSpeed` degrees per pixel of drag.
class VirtualLookArea : public engine::Behaviour,
                        public engine::ui::PointerDownHandler,
                        public engine::ui::DragHandler,
                        public engine::ui::PointerUpHandler {
    GW_REFLECT(VirtualLookArea);

    static constexpr int kNoPointer = -10;
    /// Drags longer than this (px) are a flick or a dropped event and turn nothing.
    static constexpr float kMaxDragStep = 100.0f;

    engine::Handle<engine::GameObject> lookArea;
    /// Degrees of turn per screen pixel of drag.
    float lookSpeed = 0.43f;
    engine::Handle<engine::ui::RectTransform> lookAreaRT;
    engine::Handle<engine::Camera> cam;
    engine::Vector2 lastPos{0.0f};
    engine::Vector2 posLA{0.0f};
    int indexLA = kNoPointer;

    void FixCameraZAxis();

    void onPointerDown(engine::ui::PointerEventData& eventData) override;
    void onDrag(engine::ui::PointerEventData& eventData) override;
    void onPointerUp(engine::ui::PointerEventData& eventData) override;

protected:
    void start() override;
    void update() override;
};

} // namespace game
