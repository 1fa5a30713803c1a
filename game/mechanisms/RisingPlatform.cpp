/*
 * Moves the platform by a coroutine that advances once a frame towards a target measured from the
 * local position stored at start, so activating it again after arrival adds no distance.
 */
#include "game/mechanisms/RisingPlatform.h"

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/Riders.h"

namespace game {

GW_DEFINE_TYPE(RisingPlatform)
void RisingPlatform::reflect(engine::TypeBuilder<RisingPlatform>& b) {
    b.field("id", &RisingPlatform::id)
        .field("startpos", &RisingPlatform::startpos)
        .method("Activate", &RisingPlatform::Activate);
}

void RisingPlatform::start() {
    startpos = transform().localPosition();
}

void RisingPlatform::Activate() {
    startRoutine(RiseAndShine());
}

engine::Routine RisingPlatform::RiseAndShine() {
    engine::Transform& t = transform();
    while (t.localPosition().z < startpos.z + kRise) {
        t.translate({0.0f, 0.0f, kSpeed * engine::Time::deltaTime()});
        co_await engine::WaitFrame{};
    }
    const engine::Vector3 p = t.localPosition();
    // The last step can overshoot: from z = 2 the target is 7, and a stop at 7.01 is set back to
    // 7, leaving x and y as they are.
    t.setLocalPosition({p.x, p.y, startpos.z + kRise});
}

void RisingPlatform::onTriggerEnter(engine::Collider& other) {
    takeRider(transform(), other);
}
void RisingPlatform::onTriggerExit(engine::Collider& other) {
    dropRider(other);
}

} // namespace game
