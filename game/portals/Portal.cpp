/*
 * Opens a placed portal and reports its full size. StartScale sets flags on the PortalManager
 * found below this root and, once the partner is marked too, makes both surfaces active, then
 * starts the widening routine. Crossing is refused until that active flag is set, but it does not
 * wait for the widening to finish.
 */
#include "game/portals/Portal.h"

#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "game/portals/PortalManager.h"

#include <cmath>

namespace game {

GW_DEFINE_TYPE(Portal)
void Portal::reflect(engine::TypeBuilder<Portal>& b) {
    b.method("StartScale", &Portal::StartScale);
}

void Portal::StartScale() {
    if (auto* surface = gameObject().getComponentInChildren<PortalManager>(true)) {
        surface->tarnickputted = true;
        PortalManager* partner =
            surface->PairedPortal ? surface->PairedPortal->getComponent<PortalManager>() : nullptr;
        // The first portal placed finds its partner unmarked and stays inactive; placing the
        // second activates both.
        if (partner && partner->tarnickputted) {
            surface->tarnickactive = true;
            partner->tarnickactive = true;
        }
    }
    startRoutine(ScaleIn());
}

engine::Vector2 Portal::openingHalfSize() const {
    const auto* surface = gameObject().getComponentInChildren<PortalManager>(true);
    const auto* filter = surface ? surface->gameObject().getComponent<engine::MeshFilter>() : nullptr;
    if (!filter || !filter->mesh) return engine::Vector2(0.0f);
    // The root's own scale runs from a tenth while the portal opens: the surface's scale is the full size.
    const engine::Vector3 half = filter->mesh->bounds().extents * surface->transform().localScale();
    // A mirrored surface has a negative scale, so the sign is dropped.
    return {std::abs(half.x), std::abs(half.y)};
}

engine::Routine Portal::ScaleIn() {
    engine::Transform& t = transform();
    t.setLocalScale({0.1f, 1.0f, 1.0f});
    // At 5 scale units per second, going from 0.1 to 1 takes about 0.18 s.
    while (t.localScale().x < 1.0f) {
        co_await engine::WaitFrame{};
        const float x = t.localScale().x + engine::Time::deltaTime() * speed;
        t.setLocalScale({x, 1.0f, 1.0f});
    }
    // The last step can overshoot, for example to 1.02, so the width is set to exactly 1.
    t.setLocalScale({1.0f, 1.0f, 1.0f});
}

} // namespace game
