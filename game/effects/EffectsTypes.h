#pragma once

namespace game {

/// Registers the visual effect and diagnostic component types.
void registerEffectsTypes();

} // namespace game
