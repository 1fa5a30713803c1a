/*
 * Describes the post-processing settings to the reflection system and registers a volume with its
 * scene's RenderSystem while it is enabled. The volume holds one bloom, one vignette and one
 * colour grading block, each a reflected type of its own. No effect is computed here; this code
 * only exposes the values and makes the volume known to the renderer.
 */
#include "engine/render/PostProcessVolume.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

GW_DEFINE_TYPE(BloomSettings)

void BloomSettings::reflect(TypeBuilder<BloomSettings>& b) {
    b.field("enabled", &BloomSettings::enabled)
        .field("intensity", &BloomSettings::intensity)
        .field("threshold", &BloomSettings::threshold)
        .field("softKnee", &BloomSettings::softKnee)
        .field("color", &BloomSettings::color);
}

GW_DEFINE_TYPE(VignetteSettings)

void VignetteSettings::reflect(TypeBuilder<VignetteSettings>& b) {
    b.field("enabled", &VignetteSettings::enabled)
        .field("intensity", &VignetteSettings::intensity)
        .field("smoothness", &VignetteSettings::smoothness)
        .field("color", &VignetteSettings::color);
}

GW_DEFINE_TYPE(ColorGradingSettings)

void ColorGradingSettings::reflect(TypeBuilder<ColorGradingSettings>& b) {
    b.field("enabled", &ColorGradingSettings::enabled)
        .field("postExposure", &ColorGradingSettings::postExposure)
        .field("contrast", &ColorGradingSettings::contrast)
        .field("saturation", &ColorGradingSettings::saturation)
        .field("colorFilter", &ColorGradingSettings::colorFilter);
}

GW_DEFINE_TYPE(PostProcessVolume)

void PostProcessVolume::reflect(TypeBuilder<PostProcessVolume>& b) {
    // The range applies to weight alone. The last three fields are whole structs, whose members
    // are described by their own reflect() functions above.
    b.field("isGlobal", &PostProcessVolume::isGlobal)
        .field("weight", &PostProcessVolume::weight)
        .range(0, 1)
        .field("bloom", &PostProcessVolume::bloom)
        .field("vignette", &PostProcessVolume::vignette)
        .field("colorGrading", &PostProcessVolume::colorGrading);
}

void PostProcessVolume::onEnable() {
    gameObject().scene().system<RenderSystem>().add(*this);
}

void PostProcessVolume::onDisable() {
    // Undoes the registration from onEnable(). The lookup can give null, and then there is no
    // system to leave.
    if (auto* system = gameObject().scene().findSystem<RenderSystem>()) system->remove(*this);
}

} // namespace engine
