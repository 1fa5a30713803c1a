#pragma once
// The settings groups of a portal's view, apart from the component so that the view rules can use them
// without it.
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeInfo.h"

#include <memory>

namespace engine {
class GameObject;
class Material;
class Texture;
} // namespace engine

namespace game {

namespace portal_view {
/// Camera slots a surface keeps: 20 recursion steps plus a final one.
inline constexpr int kCameraSlots = 21;
/// Layer never drawn in a portal view.
inline constexpr int kHiddenFromViewsLayer = 4;
} // namespace portal_view

/// Depth buffer of the view textures: Fast 16 bits, High 24 bits.
enum class DepthQualityEnum { Fast = 0, High = 1 };

struct ProjectionClass {
    GW_REFLECT(ProjectionClass);
    /// Width and height of the view texture, pixels (rounded, halves to even; at least 1).
    engine::Vector2 Resolution{800.0f, 600.0f};
    DepthQualityEnum DepthQuality = DepthQualityEnum::High;
    /// Depth quality the existing view texture was made with (working state).
    DepthQualityEnum CurrentDepthQuality = DepthQualityEnum::Fast;
};

struct RecursionClass {
    GW_REFLECT(RecursionClass);
    /// Virtual cameras per portal, 1 to 20: how many nested views are fresh each frame.
    int Steps = 1;
    /// Skybox of a final empty recursion step; this game has none, so it is never used.
    std::shared_ptr<engine::Material> CustomFinalStep;
};

struct DistorsionClass {
    GW_REFLECT(DistorsionClass);
    bool EnableDistorsion = false;
    std::shared_ptr<engine::Texture> Pattern;
    engine::Color Color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Repeats of the pattern across the surface, 1 to 100.
    int Tiling = 1;
    /// Scroll speeds of the pattern, surface widths per second, -10 to 10.
    float SpeedX = 0.01f;
    float SpeedY = 0.0f;
};

struct ViewSettingsClass {
    GW_REFLECT(ViewSettingsClass);
    ProjectionClass Projection;
    RecursionClass Recursion;
    DistorsionClass Distorsion;
};

struct ExcludedObjsFromRenderClass {
    GW_REFLECT(ExcludedObjsFromRenderClass);
    /// Switches the entry on; its own layer is not consulted.
    engine::Handle<engine::GameObject> Obj;
    /// Layer the virtual cameras skip, 2 to 31.
    int Layer = 2;
};

} // namespace game
