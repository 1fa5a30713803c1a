/*
 * Keeps a light listed in its scene's RenderSystem while it is enabled, and names its fields for
 * level files. The direction is read from the transform on each call, so turning the object turns
 * the light.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(Light)

void Light::reflect(TypeBuilder<Light>& b) {
    // "type" names the component in level files, so the kind of light is "lightType" there.
    b.field("lightType", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength)
        .range(0, 1)
        .field("shadowBias", &Light::shadowBias)
        .field("shadowDistance", &Light::shadowDistance);
}

Vector3 Light::direction() const {
    return transform().forward();
}

void Light::onEnable() {
    gameObject().scene().system<RenderSystem>().add(*this);
}

void Light::onDisable() {
    // Without a render system in the scene there is no list to leave.
    if (auto* system = gameObject().scene().findSystem<RenderSystem>()) system->remove(*this);
}

} // namespace engine
