/*
 * Passes the player's entry on to the dispenser as a request. It also provides findDispenser(),
 * which CubeDestroyer uses too, so both kinds of request share one lookup.
 */
#include "game/mechanisms/NewCubeTrigger.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/CubeGenerator.h"

namespace game {

GW_DEFINE_TYPE(NewCubeTrigger)
void NewCubeTrigger::reflect(engine::TypeBuilder<NewCubeTrigger>&) {}

CubeGenerator* findDispenser(const engine::GameObject& asking, FaultLog& faults) {
    engine::GameObject* o = asking.scene().findWithTag("CubeGenerator");
    if (!o) {
        faults.report(asking, "no active object tagged \"CubeGenerator\" to ask for a cube");
        return nullptr;
    }
    CubeGenerator* g = o->getComponent<CubeGenerator>();
    // Here the report names the tagged object instead of the asker. The null result goes back to
    // the caller, which must test it.
    if (!g) faults.reportMissingComponent(*o, "CubeGenerator", "CubeGenerator");
    return g;
}

void NewCubeTrigger::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (CubeGenerator* g = findDispenser(gameObject(), m_faults)) g->NewCube();
}

} // namespace game
