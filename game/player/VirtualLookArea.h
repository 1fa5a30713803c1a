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
/// `lookSpeed` degrees per density-independent pixel of drag (a CSS pixel, 0.19 mm), so a centimetre of
/// drag turns the same on any phone. A move is thrown away only when it is farther than
/// the finger could have gone in one frame: a lost event, not a flick.
class VirtualLookArea : public engine::Behaviour,
                        public engine::ui::PointerDownHandler,
                        public engine::ui::DragHandler,
                        public engine::ui::PointerUpHandler {
    GW_REFLECT(VirtualLookArea);

    static constexpr int kNoPointer = -10;
    /// How fast a finger on glass can speed up (mm/s per second): a flick from rest reaches about 1 m/s
    /// within a frame.
    static constexpr float kFingerAcceleration = 60000.0f;
    /// A move is plausible up to this many times the distance the measured speed allows, plus the slack.
    static constexpr float kStepMargin = 1.5f;
    static constexpr float kStepSlackMm = 6.0f;

    engine::Handle<engine::GameObject> lookArea;
    /// Degrees of turn per density-independent pixel of drag.
    float lookSpeed = 0.43f;
    engine::Handle<engine::ui::RectTransform> lookAreaRT;
    engine::Handle<engine::Camera> cam;
    engine::Vector2 lastPos{0.0f};
    engine::Vector2 posLA{0.0f};
    int indexLA = kNoPointer;

    void FixCameraZAxis();
    /// Whether a move of `mm` millimetres within `seconds` fits a finger last seen moving at `speed` mm/s.
    static bool plausibleStep(float mm, float speed, float seconds);

    void onPointerDown(engine::ui::PointerEventData& eventData) override;
    void onDrag(engine::ui::PointerEventData& eventData) override;
    void onPointerUp(engine::ui::PointerEventData& eventData) override;

protected:
    void start() override;
    void update() override;

private:
    // Measured speed of the look finger on the glass, mm/s.
    float m_fingerSpeed = 0.0f;
};

} // namespace game
