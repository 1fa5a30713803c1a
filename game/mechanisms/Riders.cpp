#include "game/mechanisms/Riders.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
bool isRider(const engine::Collider& c) {
    return c.gameObject().compareTag("Player") || c.gameObject().compareTag("Box");
}
} // namespace

void takeRider(engine::Transform& platform, engine::Collider& entering) {
    if (!isRider(entering)) return;
    entering.transform().setParent(&platform, true);
}

void dropRider(engine::Collider& leaving) {
    if (!isRider(leaving)) return;
    // To the top level whatever the parent was before it came aboard.
    leaving.transform().setParent(nullptr, true);
}

} // namespace game
