/*
 * Grows an object through a routine launched at start, which ends at the scale limit or when the
 * curve time is used up.
 */
#include "game/effects/ScalingUp.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace game {

GW_DEFINE_TYPE(ScalingUp)
void ScalingUp::reflect(engine::TypeBuilder<ScalingUp>& b) {
    b.field("speed", &ScalingUp::speed)
        .field("scalelimit", &ScalingUp::scalelimit)
        .field("animcurve", &ScalingUp::animcurve);
}

void ScalingUp::start() {
    startRoutine(scaleUp());
}

engine::Routine ScalingUp::scaleUp() {
    float t = 0.0f;
    for (;;) {
        t = std::min(t + engine::Time::deltaTime() * speed, 1.0f);
        // Only x is read and the result goes to all three axes, so an uneven scale becomes uniform
        // on the first step. From 0.5 with a curve value of 0.2 and limit 1, the scale goes 0.7,
        // 0.9, then snaps to 1.
        const float s = transform().localScale().x + animcurve.evaluate(t);
        transform().setLocalScale(engine::Vector3(s));
        if (transform().localScale().x >= scalelimit) {
            transform().setLocalScale(engine::Vector3(scalelimit));
            co_return;
        }
        co_await engine::WaitFrame{};
        if (t >= 1.0f) co_return;
    }
}

} // namespace game
