#pragma once
#include "engine/render/Bounds.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace engine {

class Material;

/// Whether a renderer draws into shadow maps.
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

/// Draws the object's MeshFilter mesh: sub-mesh i with material i (extra materials draw the last
/// sub-mesh again). Registered with the scene's RenderSystem while enabled and active.
class MeshRenderer final : public Component {
    GW_REFLECT(MeshRenderer);

    /// The shared materials, as the level file lists them ("materials" in level files).
    std::vector<std::shared_ptr<Material>> materials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    /// The first shared material, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    /// Replaces the first shared material (adding a slot when there is none).
    void setSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> list) { materials = std::move(list); }

    /// This renderer's own copy of its first material, made on first call and put in the slot:
    /// later edits change this object only. The copy is named after the shared one plus " (Instance)".
    /// Null when there is no material.
    std::shared_ptr<Material> material();
    /// Own copies of every material (made as material() does).
    const std::vector<std::shared_ptr<Material>>& ownMaterials();

    /// World-space box around the drawn mesh (empty at the object's position without a mesh).
    Bounds bounds() const;
    /// True when shadow casting is not Off.
    bool castsShadows() const { return shadowCastingMode != ShadowCastingMode::Off; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::shared_ptr<Material> ownCopy(std::size_t slot);
    /// The copies this renderer made; a slot holds its own copy when it holds one of these.
    std::vector<std::shared_ptr<Material>> m_copies;
};

} // namespace engine
