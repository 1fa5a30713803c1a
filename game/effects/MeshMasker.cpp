/*
 * Changes the render queue of the materials once, at start, so renderers added beneath the object
 * later keep their own queue.
 */
#include "game/effects/MeshMasker.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(MeshMasker)
void MeshMasker::reflect(engine::TypeBuilder<MeshMasker>&) {}

void MeshMasker::start() {
    // A renderer without a material is skipped.
    for (engine::MeshRenderer* r : gameObject().getComponentsInChildren<engine::MeshRenderer>())
        if (auto material = r->material()) material->setRenderQueue(kQueue);
}

} // namespace game
