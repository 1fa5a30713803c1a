#pragma once

namespace game {

/// Registers the loading screen and main menu component types.
void registerShellTypes();

} // namespace game
