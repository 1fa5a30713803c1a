/*
 * Swaps the indicator's material on request; matching ids and starting platforms is left to the
 * ball that calls it.
 */
#include "game/mechanisms/EnergyReceiver.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(EnergyReceiver)
void EnergyReceiver::reflect(engine::TypeBuilder<EnergyReceiver>& b) {
    b.field("id", &EnergyReceiver::id)
        .field("indicator", &EnergyReceiver::indicator)
        .field("poweredmaterial", &EnergyReceiver::poweredmaterial)
        .method("ShowPowered", &EnergyReceiver::ShowPowered);
}

void EnergyReceiver::ShowPowered() {
    // Nothing here puts the earlier material back, so a second call leaves the same look.
    if (engine::MeshRenderer* r = indicator.get(); r && poweredmaterial)
        r->setSharedMaterial(poweredmaterial);
}

} // namespace game
