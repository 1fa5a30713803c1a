#include "game/effects/EffectsTypes.h"

#include "game/effects/FPSDisplay.h"

namespace game {

void registerEffectsTypes() { (void)FPSDisplay::staticType(); }

} // namespace game
