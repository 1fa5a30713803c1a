/*
 * Lists the controller's fields with their limits, checks each requested move, and passes it to
 * the PhysicsWorld the controller is registered with. The motion itself is worked out by
 * PhysicsWorld::move, which gets the controller by reference and, as a friend, can write its
 * private results. To the rest of physics the controller is an ordinary capsule collider.
 */
#include "engine/physics/CharacterController.h"

#include "engine/core/Assert.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Finite.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(CharacterController)

void CharacterController::reflect(TypeBuilder<CharacterController>& b) {
    b.base<Collider>()
        .field("slopeLimit", &CharacterController::slopeLimit)
        .range(0, 90)
        .field("stepOffset", &CharacterController::stepOffset)
        .atLeast(0)
        .field("skinWidth", &CharacterController::skinWidth)
        .atLeast(0)
        .field("minMoveDistance", &CharacterController::minMoveDistance)
        .atLeast(0)
        .field("center", &CharacterController::center)
        .field("radius", &CharacterController::radius)
        .above(0)
        .field("height", &CharacterController::height)
        .atLeast(0);
}

// A controller that is disabled or not in a running scene does not move.
CollisionFlags CharacterController::move(Vector3 motion) {
    GW_ASSERT(detail::finite(motion), "CharacterController::move(): the motion is not finite");
    // Tested again after the assert, so the move is refused even where an assert lets execution go
    // on.
    if (!detail::finite(motion)) return CollisionFlags::None;
    // These are public fields that code can set to anything between moves, so they are tested at
    // each call.
    const bool settingsFinite = detail::finite(slopeLimit) && detail::finite(stepOffset) &&
                                detail::finite(skinWidth) && detail::finite(minMoveDistance);
    GW_ASSERT(settingsFinite, "CharacterController::move(): the slope limit, step offset, skin width or "
                              "least move is not finite");
    if (!settingsFinite) return CollisionFlags::None;
    return world() ? world()->move(*this, motion) : CollisionFlags::None;
}

// The axis is fixed to local y, where CapsuleCollider lets it be chosen.
Collider::Shape CharacterController::shape() const {
    Shape s;
    s.kind = Shape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = 1;
    return s;
}

} // namespace engine
