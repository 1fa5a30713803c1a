#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"

namespace game {

/// On each portal root ("Portal1", "Portal2"): marks the portal placed, makes the pair live once both are
/// placed, and widens the opening from a tenth of its width.
class Portal : public engine::Behaviour {
public:
    GW_REFLECT(Portal);

    /// Marks this portal placed (and the pair live when the partner is placed too) and opens it.
    void StartScale();

    /// Half the width and height of the opening when fully open, m, in the root's own axes; zero when the
    /// portal has no surface mesh.
    engine::Vector2 openingHalfSize() const;

private:
    engine::Routine ScaleIn();

    /// Widening speed of the opening, scale units per second.
    float speed = 5.0f;
};

} // namespace game
