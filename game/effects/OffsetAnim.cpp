#include "game/effects/OffsetAnim.h"

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(OffsetAnim)
void OffsetAnim::reflect(engine::TypeBuilder<OffsetAnim>& b) {
    b.field("uvAnimationRate", &OffsetAnim::uvAnimationRate)
        .field("uvOffset", &OffsetAnim::uvOffset)
        .field("therenderer", &OffsetAnim::therenderer);
}

void OffsetAnim::start() {
    therenderer = gameObject().getComponent<engine::MeshRenderer>();
}

void OffsetAnim::lateUpdate() {
    uvOffset += uvAnimationRate * engine::Time::deltaTime();
    // A hidden renderer keeps counting, so it shows the current offset when it comes back.
    if (!therenderer || !therenderer->enabled()) return;
    if (auto material = therenderer->material()) material->setMainTextureOffset(uvOffset);
}

} // namespace game
