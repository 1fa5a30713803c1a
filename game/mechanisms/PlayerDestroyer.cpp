/*
 * Returns a fallen player to the pose kept in its own Player component, so the volume needs no
 * spawn point of its own.
 */
#include "game/mechanisms/PlayerDestroyer.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "game/player/Player.h"

namespace game {

GW_DEFINE_TYPE(PlayerDestroyer)
void PlayerDestroyer::reflect(engine::TypeBuilder<PlayerDestroyer>&) {}

void PlayerDestroyer::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (!o.compareTag("Player")) return;
    Player* player = o.getComponent<Player>();
    // Without the component there is no start pose to read, so the object is left where it is.
    if (!player) {
        m_faults.reportMissingComponent(o, "Player", "Player");
        return;
    }
    o.transform().setWorldPose(player->startpos, player->startrot);
    o.setLayer(0);
}

} // namespace game
