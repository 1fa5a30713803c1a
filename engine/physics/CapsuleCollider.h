#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule collider along one local axis: `height` end to end (caps included), `radius` round.
class CapsuleCollider final : public Collider {
    GW_REFLECT(CapsuleCollider);

    Vector3 center{0.0f}; ///< Local space.
    float radius = 0.5f;  ///< m before scale (by the larger of the two other axes' scales).
    float height = 2.0f;  ///< m before scale; below twice the radius it is a sphere.
    int direction = 1;    ///< Local axis: 0 x, 1 y, 2 z.

    Shape shape() const override;
};

} // namespace engine
