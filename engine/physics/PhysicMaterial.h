#pragma once
#include "engine/scene/Asset.h"
#include "engine/scene/TypeInfo.h"

namespace engine {

/// How two touching colliders' friction or bounciness combine. Of two different rules the stronger wins, in
/// the order Average, Minimum, Multiply, Maximum.
enum class PhysicMaterialCombine { Average = 0, Multiply = 1, Minimum = 2, Maximum = 3 };

/// Surface properties of a collider, shared between colliders as an asset ("physics/Ice.json":
/// {"dynamicFriction": 0.05, "bounciness": 0}). A collider without one behaves as the defaults here.
class PhysicMaterial final : public Asset {
    GW_REFLECT(PhysicMaterial);

    /// Friction while sliding, 0 to 1 (the friction the simulation uses).
    float dynamicFriction = 0.6f;
    /// Friction at rest, 0 to 1. Kept for scene files; the simulation uses dynamicFriction.
    float staticFriction = 0.6f;
    /// 0 (no bounce) to 1 (no energy lost). Impacts slower than 2 m/s never bounce.
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

} // namespace engine
