/*
 * Turns an object steadily every frame after an optional random turn at start. Both steps use the
 * same choice of world or own axes.
 */
#include "game/effects/RotateHandler.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(RotateHandler)
void RotateHandler::reflect(engine::TypeBuilder<RotateHandler>& b) {
    b.field("rotation", &RotateHandler::rotation)
        .field("isglobal", &RotateHandler::isglobal)
        .field("randomx", &RotateHandler::randomx)
        .field("randomy", &RotateHandler::randomy)
        .field("randomz", &RotateHandler::randomz);
}

void RotateHandler::start() {
    const engine::Space space = isglobal ? engine::Space::World : engine::Space::Self;
    const bool random[3] = {randomx, randomy, randomz};
    // Separate turns, x then y then z, each drawn on its own.
    for (int axis = 0; axis < 3; ++axis) {
        // Turns about different axes do not commute, so the order is part of the result; in own
        // space, each later turn uses axes the earlier ones have moved.
        if (!random[axis]) continue;
        engine::Vector3 euler(0.0f);
        euler[axis] = static_cast<float>(engine::Random::range(0, 360));
        transform().rotate(euler, space);
    }
}

void RotateHandler::update() {
    // Scaling by frame time keeps the speed independent of frame rate: 90 degrees per second over
    // 0.02 s turns 1.8 degrees.
    transform().rotate(rotation * engine::Time::deltaTime(),
                       isglobal ? engine::Space::World : engine::Space::Self);
}

} // namespace game
