/*
 * Keeps separate frame and fixed-step clocks in static state; between beginFixedStep and
 * endFixedStep a flag makes deltaTime and time report the step's.
 */
#include "engine/core/Time.h"

namespace engine {

void Time::beginFrame(float dt) {
    s_deltaTime = dt;
    s_time += dt;
    ++s_frameCount;
}

void Time::beginFixedStep() {
    s_inFixedStep = true;
    s_fixedTime += kFixedDeltaTime;
}

void Time::endFixedStep() {
    s_inFixedStep = false;
}

void Time::reset() {
    s_deltaTime = 0.0f;
    s_time = 0.0f;
    s_fixedTime = 0.0f;
    s_frameCount = 0;
    s_inFixedStep = false;
}

} // namespace engine
