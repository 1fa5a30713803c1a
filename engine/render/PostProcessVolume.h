#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

namespace engine {

/// Glow around bright parts of the image.
struct BloomSettings {
    GW_REFLECT(BloomSettings);
    bool enabled = true;
    float intensity = 1.0f; ///< strength of the glow added back
    float threshold = 0.9f; ///< brightness (0..1) above which pixels glow
    float softKnee = 0.5f;  ///< 0 hard cut at the threshold, 1 a gentle ramp
    Color color{1, 1, 1, 1};
};

/// Darkened corners.
struct VignetteSettings {
    GW_REFLECT(VignetteSettings);
    bool enabled = true;
    float intensity = 0.35f; ///< 0 none to 1
    float smoothness = 0.3f; ///< width of the fade
    Color color{0, 0, 0, 1};
};

/// Colour grading.
struct ColorGradingSettings {
    GW_REFLECT(ColorGradingSettings);
    bool enabled = true;
    float postExposure = 0.0f; ///< stops
    float contrast = 10.0f;    ///< -100 to 100
    float saturation = 10.0f;  ///< -100 to 100
    Color colorFilter{1, 1, 1, 1};
};

/// Post-processing of the screen cameras' image, on while this component is enabled and active (the
/// first such volume of the scene is used; it always covers the whole scene). Cameras that draw into
/// textures (portal views) are not post-processed.
class PostProcessVolume final : public Component {
    GW_REFLECT(PostProcessVolume);

    bool isGlobal = true;
    float weight = 1.0f; ///< 0 leaves the image as it is, 1 applies the effects fully
    BloomSettings bloom;
    VignetteSettings vignette;
    ColorGradingSettings colorGrading;

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
