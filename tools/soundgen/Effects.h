#pragma once
#include "tools/soundgen/Dsp.h"

namespace soundgen {

// The game's sound effects, mono so the engine can place them in the world.

/// A step on a hard floor; `variant` (0, 1, 2...) changes the surface grit and the weight.
Sound footstep(int variant);
/// The portal gun firing: a falling energy zap.
Sound gunShot();
/// A portal opening on a wall: a rising swirl with a shimmer.
Sound portalPlaced();
/// A heavy sliding door: air release, motor run, end clunk.
Sound door();
/// A floor switch pressed down: clunk and a rising confirmation blip.
Sound switchPress();
/// A floor switch coming back up: lighter clunk and a falling blip.
Sound switchRelease();
/// The level's exit: a bright major fanfare.
Sound win();
/// An energy ball reaching its receiver: crackle and a powering-up buzz.
Sound energy();
/// A menu button: a short, soft tick.
Sound menuClick();
/// The menu appearing: a swoosh with a two-note chime.
Sound menuOpen();

} // namespace soundgen
