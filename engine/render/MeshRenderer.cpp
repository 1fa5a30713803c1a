/*
 * Ties a renderer to its scene's RenderSystem while it is enabled, and manages its material slots
 * and world bounds. The slots start with shared materials; material() and ownMaterials() go
 * through ownCopy, which swaps a slot's material for a private copy that later calls find again.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"

#include <algorithm>

namespace engine {

GW_DEFINE_TYPE(MeshRenderer)

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& b) {
    b.field("materials", &MeshRenderer::materials)
        .field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
}

void MeshRenderer::onEnable() {
    gameObject().scene().system<RenderSystem>().add(*this);
}

void MeshRenderer::onDisable() {
    // Without a RenderSystem in the scene there is no entry to remove.
    if (auto* system = gameObject().scene().findSystem<RenderSystem>()) system->remove(*this);
}

std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
    return materials.empty() ? nullptr : materials[0];
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (materials.empty())
        materials.push_back(std::move(material));
    else
        materials[0] = std::move(material);
}

// Copies only when the slot's material is not already one of this renderer's copies, so repeated
// calls return the same object. Two slots with the same shared material get a copy each. An empty
// slot stays null.
std::shared_ptr<Material> MeshRenderer::ownCopy(std::size_t slot) {
    std::shared_ptr<Material>& current = materials[slot];
    if (!current) return nullptr;
    if (std::find(m_copies.begin(), m_copies.end(), current) != m_copies.end()) return current;
    auto copy = std::make_shared<Material>(*current);
    copy->setName(current->name() + " (Instance)");
    m_copies.push_back(copy);
    current = copy;
    return copy;
}

std::shared_ptr<Material> MeshRenderer::material() {
    return materials.empty() ? nullptr : ownCopy(0);
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::ownMaterials() {
    for (std::size_t i = 0; i < materials.size(); ++i)
        ownCopy(i);
    return materials;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = gameObject().getComponent<MeshFilter>();
    const Matrix4& model = transform().localToWorldMatrix();
    // Column 3 of the matrix is the object's world position.
    if (!filter || !filter->mesh) return {Vector3(model[3]), Vector3(0.0f)};
    return filter->mesh->bounds().transformed(model);
}

} // namespace engine
