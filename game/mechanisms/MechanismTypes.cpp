/*
 * Gathers the mechanism component types in one place and calls staticType() on each, so that one
 * call makes them known by name to scene files and scripts.
 */
#include "game/mechanisms/MechanismTypes.h"

#include "game/mechanisms/ActualButton.h"
#include "game/mechanisms/CubeDestroyer.h"
#include "game/mechanisms/CubeGenerator.h"
#include "game/mechanisms/Door.h"
#include "game/mechanisms/EnergyBall.h"
#include "game/mechanisms/EnergyReceiver.h"
#include "game/mechanisms/EnergyShooter.h"
#include "game/mechanisms/Exit.h"
#include "game/mechanisms/MovingPlatform.h"
#include "game/mechanisms/NewCubeTrigger.h"
#include "game/mechanisms/PlayerDestroyer.h"
#include "game/mechanisms/PressureButton.h"
#include "game/mechanisms/RisingPlatform.h"

namespace game {

// The calls are made for their effect, and the casts to void mark the returned values as unused on
// purpose. A new mechanism component needs its own line here and its header above; FaultLog has
// none because it is a plain member, not a component.
void registerMechanismTypes() {
    (void)PressureButton::staticType();
    (void)ActualButton::staticType();
    (void)Door::staticType();
    (void)EnergyShooter::staticType();
    (void)EnergyBall::staticType();
    (void)EnergyReceiver::staticType();
    (void)MovingPlatform::staticType();
    (void)RisingPlatform::staticType();
    (void)CubeGenerator::staticType();
    (void)NewCubeTrigger::staticType();
    (void)CubeDestroyer::staticType();
    (void)Exit::staticType();
    (void)PlayerDestroyer::staticType();
}

} // namespace game
