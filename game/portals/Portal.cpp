#include "game/portals/Portal.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "game/portals/PortalManager.h"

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
        if (partner && partner->tarnickputted) {
            surface->tarnickactive = true;
            partner->tarnickactive = true;
        }
    }
    startRoutine(ScaleIn());
}

engine::Routine Portal::ScaleIn() {
    engine::Transform& t = transform();
    t.setLocalScale({0.1f, 1.0f, 1.0f});
    while (t.localScale().x < 1.0f) {
        co_await engine::WaitFrame{};
        const float x = t.localScale().x + engine::Time::deltaTime() * speed;
        t.setLocalScale({x, 1.0f, 1.0f});
    }
    t.setLocalScale({1.0f, 1.0f, 1.0f});
}

} // namespace game
