/*
 * Runs type registration for the three portal components by asking each for its static type.
 */
#include "game/portals/PortalTypes.h"

#include "game/portals/Portal.h"
#include "game/portals/PortalColors.h"
#include "game/portals/PortalManager.h"

namespace game {

void registerPortalTypes() {
    PortalManager::staticType();
    PortalColors::staticType();
    Portal::staticType();
}

} // namespace game
