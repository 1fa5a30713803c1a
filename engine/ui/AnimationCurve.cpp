/*
 * Evaluates a keyed curve of time and builds three common shapes of it. evaluate() deals with
 * empty, unsorted and out-of-range input first, so segment() only has to blend two neighbouring
 * keys.
 */
#include "engine/ui/AnimationCurve.h"

#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace engine::ui {

GW_DEFINE_TYPE(Keyframe)
void Keyframe::reflect(TypeBuilder<Keyframe>& b) {
    b.field("time", &Keyframe::time)
        .field("value", &Keyframe::value)
        .field("inTangent", &Keyframe::inTangent)
        .field("outTangent", &Keyframe::outTangent);
}

GW_DEFINE_TYPE(AnimationCurve)
void AnimationCurve::reflect(TypeBuilder<AnimationCurve>& b) {
    b.field("keys", &AnimationCurve::keys);
}

namespace {
bool byTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

float segment(const Keyframe& k0, const Keyframe& k1, float time) {
    const float dt = k1.time - k0.time;
    // Guards the division below.
    if (dt <= 0) return k1.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per time unit, so dt scales them to s, which runs from 0 to 1. For
    // easeInOut(0, 0, 2, 10) at time 0.5, s is 0.25, h01 is 0.15625 and the result is 1.5625.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}
} // namespace

float AnimationCurve::evaluate(float time) const {
    if (keys.empty()) return 0;
    // The copy is sorted anew on each call, and the recursion ends after one level. The stable
    // sort keeps keys of equal time in their listed order.
    if (!std::is_sorted(keys.begin(), keys.end(), byTime)) {
        AnimationCurve sorted = *this;
        std::stable_sort(sorted.keys.begin(), sorted.keys.end(), byTime);
        return sorted.evaluate(time);
    }
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than `time`. Where inner keys share a time the curve steps, and at
    // that time the last of them is read.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    return segment(*(next - 1), *next, time);
}

AnimationCurve AnimationCurve::constant(float timeStart, float timeEnd, float value) {
    AnimationCurve c;
    c.keys = {{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}};
    return c;
}

AnimationCurve AnimationCurve::linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // From (0, 2) to (4, 10) the slope is 2; using it at both ends makes the cubic a straight
    // line. Equal times would divide by zero, so they get 0.
    const float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0;
    AnimationCurve c;
    c.keys = {{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}};
    return c;
}

AnimationCurve AnimationCurve::easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    AnimationCurve c;
    c.keys = {{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}};
    return c;
}

} // namespace engine::ui
