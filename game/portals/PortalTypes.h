#pragma once

namespace game {

/// Registers the portal components (PortalManager, PortalColors) and their setting groups and enums so that
/// scene files find them by name. Idempotent; the app and tests call it before loading.
void registerPortalTypes();

} // namespace game
