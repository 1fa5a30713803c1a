#pragma once

namespace game {

/// Registers the level mechanisms' component types for scene files and scripts.
void registerMechanismTypes();

} // namespace game
