#pragma once
#include "engine/core/Math.h"

#include <cmath>

namespace engine::detail {

// Bullet takes a NaN or an infinity without complaint and then spreads it through every body it touches,
// so the physics API refuses such values where they are handed in.
inline bool finite(float v) {
    return std::isfinite(v);
}
inline bool finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace engine::detail
