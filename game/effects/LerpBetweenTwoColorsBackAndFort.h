#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/AnimationCurve.h"

namespace engine::ui {
class Image;
}

namespace game {

/// Moves an interface image's colour back and forth between `c1` and `c2`, one leg every 1 / `speed`
/// seconds, eased by the curve. The leg and its time survive hiding and showing.
class LerpBetweenTwoColorsBackAndFort : public engine::Behaviour {
    GW_REFLECT(LerpBetweenTwoColorsBackAndFort);

    engine::Color c1{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Color c2{0.0f, 0.0f, 0.0f, 0.0f};
    /// Easing factor against the leg's time (0..1); the blend is t × curve(t).
    engine::ui::AnimationCurve animcurve;
    /// Legs per second.
    float speed = 1.0f;
    /// The image on the same object.
    engine::Handle<engine::ui::Image> theimage;
    /// Leg from c1 to c2 (true) or back.
    bool goingup = true;
    /// Time within the current leg, 0..1.
    float t = 0.0f;

protected:
    void awake() override;
    void update() override;
};

} // namespace game
