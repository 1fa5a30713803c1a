#pragma once

namespace game {

/// Registers the player's component types for scene files and scripts.
void registerPlayerTypes();

} // namespace game
