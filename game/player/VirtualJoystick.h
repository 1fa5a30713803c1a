#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/ui/PointerHandlers.h"

namespace engine {
class Camera;
namespace ui {
class Image;
}
} // namespace engine

namespace game {

/// The on-screen movement stick. Takes the pointer that presses inside its base and reports the stick's
/// position as two axes; an axis at 0 falls back to the keyboard's named axis.
class VirtualJoystick : public engine::Behaviour,
                        public engine::ui::PointerDownHandler,
                        public engine::ui::DragHandler,
                        public engine::ui::PointerUpHandler {
    GW_REFLECT(VirtualJoystick);

    /// No pointer drives the stick.
    static constexpr int kNoPointer = -10;

    engine::Handle<engine::ui::Image> bgImg;
    engine::Handle<engine::ui::Image> joystickImg;
    /// x sideways, z forwards, y 0; each -1..1, length at most 1.
    engine::Vector3 inputVector{0.0f};
    engine::Handle<engine::Camera> cam;
    engine::Vector2 posJS{0.0f};
    int indexJS = kNoPointer;

    float GetHorizontal() const;
    float GetVertical() const;
    void FixCameraZAxis();

    void onPointerDown(engine::ui::PointerEventData& eventData) override;
    void onDrag(engine::ui::PointerEventData& eventData) override;
    void onPointerUp(engine::ui::PointerEventData& eventData) override;

protected:
    void start() override;
    void update() override;
};

} // namespace game
