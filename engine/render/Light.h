#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

namespace engine {

/// Kinds of light; this renderer lights with directional lights only (the others are kept for files).
enum class LightType { Spot = 0, Directional = 1, Point = 2 };
/// Shadows a light casts. Hard: one filtered shadow-map look-up (an edge a map texel wide); Soft: four,
/// for a penumbra about 4 cm wide.
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

/// A light. The first enabled directional light of the scene lights every camera's view, with a shadow
/// map when `shadows` is not None. Ambient light is the scene setting "ambient".
class Light final : public Component {
    GW_REFLECT(Light);

    LightType type = LightType::Directional;
    Color color{1.0f, 0.957f, 0.839f, 1.0f};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::None;
    /// How dark shadows are: 0 (none) to 1 (only ambient light).
    float shadowStrength = 1.0f;
    /// Depth bias in shadow-map texels, against surfaces shadowing themselves.
    float shadowBias = 1.0f;
    /// Shadows are drawn this far from the camera, units.
    float shadowDistance = 25.0f;

    /// The way the light travels: the object's forward axis.
    Vector3 direction() const;

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
