/*
 * Shuttles a powered platform between its two end heights, turning round at each, and passes
 * trigger events to the rider helpers. Until `ison` is set, update() returns early and the
 * direction is kept.
 */
#include "game/mechanisms/MovingPlatform.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/Riders.h"

namespace game {

GW_DEFINE_TYPE(MovingPlatform)
void MovingPlatform::reflect(engine::TypeBuilder<MovingPlatform>& b) {
    b.field("id", &MovingPlatform::id).field("ison", &MovingPlatform::ison).field("goingforward", &MovingPlatform::goingforward);
}

void MovingPlatform::update() {
    if (!ison) return;
    engine::Transform& t = transform();
    const float d = kSpeed * engine::Time::deltaTime();
    if (goingforward) {
        t.translate({0.0f, d, 0.0f});
        // With dt = 0.1, a platform at 9.95 steps to 10.05, is put back at 10 and sinks from the
        // next frame on. The whole position is written, so local x and z become 0.
        if (t.localPosition().y > kTop) {
            t.setLocalPosition({0.0f, kTop, 0.0f});
            goingforward = false;
        }
    } else {
        t.translate({0.0f, -d, 0.0f});
        if (t.localPosition().y < 0.0f) {
            t.setLocalPosition({0.0f, 0.0f, 0.0f});
            goingforward = true;
        }
    }
}

void MovingPlatform::onTriggerEnter(engine::Collider& other) { takeRider(transform(), other); }
void MovingPlatform::onTriggerExit(engine::Collider& other) { dropRider(other); }

} // namespace game
