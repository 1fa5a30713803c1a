#pragma once
#include "engine/core/Math.h"
#include "engine/scene/TypeInfo.h"

namespace engine::ui {

/// The tints a control lays over its target graphic in each state, and how fast it changes between them.
struct ColorBlock {
    GW_REFLECT(ColorBlock);
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    /// Scales every tint (values above 1 brighten).
    float colorMultiplier = 1.0f;
    /// Seconds a change of tint takes; 0 is at once.
    float fadeDuration = 0.1f;
};

} // namespace engine::ui
