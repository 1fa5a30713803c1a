#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/ui/AnimationCurve.h"

namespace game {

/// Grows an element from the scale the scene gave it, once, when it is created: the curve gives the
/// uniform scale added each frame against the curve time (advancing `speed` per second); growth snaps to
/// `scalelimit` on reaching it, or stops where it is when the curve time runs out first.
class ScalingUp : public engine::Behaviour {
    GW_REFLECT(ScalingUp);

    /// Curve time advance per second.
    float speed = 1.0f;
    /// Uniform local scale at which growth stops.
    float scalelimit = 1.0f;
    /// Scale added per frame against the curve time.
    engine::ui::AnimationCurve animcurve;

protected:
    void start() override;

private:
    engine::Routine scaleUp();
};

} // namespace game
