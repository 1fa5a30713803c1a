#include "game/effects/TextureResize.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(TextureResize)
void TextureResize::reflect(engine::TypeBuilder<TextureResize>& b) {
    b.field("scaleFactor", &TextureResize::scaleFactor);
}

void TextureResize::start() {
    engine::Log::debug("Start");
    applyTiling();
}

// There is no level editor in this engine, so the edit-time re-tiling on transform changes has no place.

void TextureResize::applyTiling() {
    auto* renderer = gameObject().getComponent<engine::MeshRenderer>();
    if (!renderer) return;
    auto material = renderer->material();
    if (!material) return;
    const engine::Vector3 s = transform().localScale();
    material->setMainTextureScale(engine::Vector2(s.x / scaleFactor, s.z / scaleFactor));
}

} // namespace game
