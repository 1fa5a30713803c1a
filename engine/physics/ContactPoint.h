#pragma once
#include "engine/core/Math.h"

namespace engine {

class Collider;

/// One point of a collision, as its receiver sees it. The pointers are valid during the callback.
struct ContactPoint {
    Vector3 point{0.0f};     ///< World position, m (midway between the two surfaces).
    Vector3 normal{0.0f};    ///< Unit normal pointing away from the other collider, towards this one.
    float separation = 0.0f; ///< m; negative when the surfaces overlap.
    float impulse = 0.0f;    ///< N*s applied along the normal in the step.
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

} // namespace engine
