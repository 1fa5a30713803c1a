#pragma once
#include "engine/scene/TypeInfo.h"

#include <vector>

namespace engine::ui {

/// One key of an AnimationCurve: a value at a time and the slopes on either side of it.
struct Keyframe {
    GW_REFLECT(Keyframe);
    float time = 0;
    float value = 0;
    /// Slope arriving at the key from the left and leaving it to the right, value units per time unit.
    float inTangent = 0;
    float outTangent = 0;
};

/// A designer-drawn function of time: cubic Hermite segments between keys sorted by time, holding the
/// first and last values outside the keys. No keys reads 0; one key reads its value everywhere.
/// In scene files: {"keys": [{"time": 0, "value": 0, "outTangent": 1}, {"time": 1, "value": 1}]}.
struct AnimationCurve {
    GW_REFLECT(AnimationCurve);
    /// Keys in ascending time (evaluate() sorts a copy if they are not).
    std::vector<Keyframe> keys;

    /// The value at `time`.
    float evaluate(float time) const;

    /// A flat curve of `value` from `timeStart` to `timeEnd`.
    static AnimationCurve constant(float timeStart, float timeEnd, float value);
    /// A straight line through two points.
    static AnimationCurve linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// An S-curve with zero slope at both ends.
    static AnimationCurve easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

} // namespace engine::ui
