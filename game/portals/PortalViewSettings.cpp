/*
 * Registers the fields of the portal view settings under their text names, with number ranges for
 * some. Each range call follows the field it bounds, so the order of the chain matters, and
 * ViewSettingsClass nests three of the other groups as fields.
 */
#include "game/portals/PortalViewSettings.h"

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(ProjectionClass)
void ProjectionClass::reflect(engine::TypeBuilder<ProjectionClass>& b) {
    b.field("Resolution", &ProjectionClass::Resolution)
        .field("DepthQuality", &ProjectionClass::DepthQuality)
        .field("CurrentDepthQuality", &ProjectionClass::CurrentDepthQuality);
}

GW_DEFINE_TYPE(RecursionClass)
void RecursionClass::reflect(engine::TypeBuilder<RecursionClass>& b) {
    // The upper bound is one less than kCameraSlots, so a value in range fits the level array that
    // planViews fills.
    b.field("Steps", &RecursionClass::Steps)
        .range(1, 20)
        .field("CustomFinalStep", &RecursionClass::CustomFinalStep);
}

GW_DEFINE_TYPE(DistorsionClass)
void DistorsionClass::reflect(engine::TypeBuilder<DistorsionClass>& b) {
    // PortalViews::render negates both speeds before passing them to the material.
    b.field("EnableDistorsion", &DistorsionClass::EnableDistorsion)
        .field("Pattern", &DistorsionClass::Pattern)
        .field("Color", &DistorsionClass::Color)
        .field("Tiling", &DistorsionClass::Tiling)
        .range(1, 100)
        .field("SpeedX", &DistorsionClass::SpeedX)
        .range(-10, 10)
        .field("SpeedY", &DistorsionClass::SpeedY)
        .range(-10, 10);
}

GW_DEFINE_TYPE(ViewSettingsClass)
void ViewSettingsClass::reflect(engine::TypeBuilder<ViewSettingsClass>& b) {
    b.field("Projection", &ViewSettingsClass::Projection)
        .field("Recursion", &ViewSettingsClass::Recursion)
        .field("Distorsion", &ViewSettingsClass::Distorsion);
}

GW_DEFINE_TYPE(ExcludedObjsFromRenderClass)
void ExcludedObjsFromRenderClass::reflect(engine::TypeBuilder<ExcludedObjsFromRenderClass>& b) {
    // cullingMask clears the bit numbered Layer, and 31 is its top bit. Choosing layer 4 changes
    // nothing, as that layer is removed anyway.
    b.field("Obj", &ExcludedObjsFromRenderClass::Obj)
        .field("Layer", &ExcludedObjsFromRenderClass::Layer)
        .range(2, 31);
}

} // namespace game
