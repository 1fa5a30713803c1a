#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A box collider, `size` wide about `center` in the object's local space.
class BoxCollider final : public Collider {
    GW_REFLECT(BoxCollider);

    Vector3 center{0.0f}; ///< Local space, m before scale.
    Vector3 size{1.0f};   ///< Local space, m before scale.

    Shape shape() const override;
};

} // namespace engine
