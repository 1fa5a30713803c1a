#include "game/mechanisms/MovingPlatform.h"

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/Riders.h"

namespace game {

GW_DEFINE_TYPE(MovingPlatform)
void MovingPlatform::reflect(engine::TypeBuilder<MovingPlatform>& b) {
    b.field("id", &MovingPlatform::id)
        .field("ison", &MovingPlatform::ison)
        .field("goingforward", &MovingPlatform::goingforward);
}

namespace {

/// World height range and horizontal radius of what a lift could come down on, or false for none.
bool extentOf(const engine::GameObject& o, float& bottom, float& top, float& radius) {
    if (const auto* cc = o.getComponent<engine::CharacterController>()) {
        const engine::Vector3 s = glm::abs(o.transform().lossyScale());
        const float centre = o.transform().position().y + cc->center.y * s.y;
        bottom = centre - cc->height * s.y * 0.5f;
        top = centre + cc->height * s.y * 0.5f;
        radius = cc->radius * std::max(s.x, s.z);
        return true;
    }
    if (const auto* r = o.getComponent<engine::MeshRenderer>()) {
        const engine::Bounds b = r->bounds();
        bottom = b.min().y;
        top = b.max().y;
        radius = std::max(b.extents.x, b.extents.z);
        return true;
    }
    return false;
}

} // namespace

// The deck is moved by its transform, so nothing in the physics stops it: going down, it checks the
// player and the cubes under it and turns back rather than pass into them.
bool MovingPlatform::blockedBelow(float step) const {
    const engine::BoxCollider* deck = nullptr;
    for (const auto* box : gameObject().getComponents<engine::BoxCollider>())
        if (!box->isTrigger && !deck) deck = box;
    if (!deck) return false;
    const engine::Transform& t = transform();
    const engine::Vector3 scale = glm::abs(t.lossyScale());
    const float underside = t.position().y + (deck->center.y - deck->size.y * 0.5f) * scale.y;
    const engine::Vector3 half = deck->size * scale * 0.5f;
    for (const char* tag : {"Player", "Box"}) {
        for (const engine::GameObject* o : engine::findGameObjectsWithTag(tag)) {
            float bottom = 0.0f, top = 0.0f, radius = 0.0f;
            if (!extentOf(*o, bottom, top, radius)) continue;
            // A rider stands on the deck; only what is below its underside is in the way.
            if (bottom >= underside - kClearance || top < underside - step - kClearance) continue;
            const engine::Vector3 local = t.inverseTransformPoint(o->transform().position()) * scale;
            if (std::abs(local.x - deck->center.x * scale.x) < half.x + radius &&
                std::abs(local.z - deck->center.z * scale.z) < half.z + radius)
                return true;
        }
    }
    return false;
}

void MovingPlatform::update() {
    if (!ison) return;
    engine::Transform& t = transform();
    const float d = kSpeed * engine::Time::deltaTime();
    if (goingforward) {
        t.translate({0.0f, d, 0.0f});
        if (t.localPosition().y > kTop) {
            t.setLocalPosition({0.0f, kTop, 0.0f});
            goingforward = false;
        }
    } else if (blockedBelow(d)) {
        goingforward = true;
    } else {
        t.translate({0.0f, -d, 0.0f});
        if (t.localPosition().y < 0.0f) {
            t.setLocalPosition({0.0f, 0.0f, 0.0f});
            goingforward = true;
        }
    }
}

void MovingPlatform::onTriggerEnter(engine::Collider& other) {
    takeRider(transform(), other);
}
void MovingPlatform::onTriggerExit(engine::Collider& other) {
    dropRider(other);
}

} // namespace game
