/*
 * Clears away cubes that enter the volume and has each removal ask for a replacement through
 * findDispenser().
 */
#include "game/mechanisms/CubeDestroyer.h"

#include "engine/physics/Collider.h"
#include "engine/scene/Objects.h"
#include "engine/scene/TypeBuilder.h"
#include "game/mechanisms/CubeGenerator.h"
#include "game/mechanisms/NewCubeTrigger.h"

namespace game {

GW_DEFINE_TYPE(CubeDestroyer)
void CubeDestroyer::reflect(engine::TypeBuilder<CubeDestroyer>&) {}

void CubeDestroyer::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (!o.compareTag("Box")) return;
    engine::destroy(o);
    // NewCube() ignores requests during a cycle, so two cubes destroyed in quick succession bring
    // one replacement.
    if (CubeGenerator* g = findDispenser(gameObject(), m_faults)) g->NewCube();
}

} // namespace game
