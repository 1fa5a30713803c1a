/*
 * Calls staticType() on the player's component classes and drops the results, because the call
 * itself is what makes a type known to scene files and scripts.
 */
#include "game/player/PlayerTypes.h"

#include "game/player/Bullet.h"
#include "game/player/CameraBobs.h"
#include "game/player/Crosshair.h"
#include "game/player/FirstPersonController.h"
#include "game/player/GameCanvas.h"
#include "game/player/MouseLook.h"
#include "game/player/Player.h"
#include "game/player/TurnScreen.h"
#include "game/player/VirtualJoystick.h"
#include "game/player/VirtualLookArea.h"

namespace game {

// Call this before loading a scene that names these components. The casts to void mark the unused
// results as deliberate.
void registerPlayerTypes() {
    (void)MouseLook::staticType();
    (void)CurveControlledBob::staticType();
    (void)LerpControlledBob::staticType();
    (void)FirstPersonController::staticType();
    (void)GameCanvas::staticType();
    (void)Player::staticType();
    (void)Bullet::staticType();
    (void)VirtualJoystick::staticType();
    (void)VirtualLookArea::staticType();
    (void)Crosshair::staticType();
    (void)TurnScreen::staticType();
}

} // namespace game
