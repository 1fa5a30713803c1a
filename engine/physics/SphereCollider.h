#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere collider; the radius scales with the object's largest scale axis.
class SphereCollider final : public Collider {
    GW_REFLECT(SphereCollider);

    Vector3 center{0.0f}; ///< Local space.
    float radius = 0.5f;  ///< m before scale.

    Shape shape() const override;
};

} // namespace engine
