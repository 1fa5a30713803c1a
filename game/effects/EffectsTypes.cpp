/*
 * Gathers the registration of the effect components in one call, so start-up code need not know
 * the individual classes.
 */
#include "game/effects/EffectsTypes.h"

#include "game/effects/FPSDisplay.h"
#include "game/effects/ImageAlphaUpAndDown.h"
#include "game/effects/LerpBetweenTwoColorsBackAndFort.h"
#include "game/effects/MeshMasker.h"
#include "game/effects/OffsetAnim.h"
#include "game/effects/RotateHandler.h"
#include "game/effects/ScalingUp.h"
#include "game/effects/TextureResize.h"

namespace game {

// Each call is made for its effect and the returned type is discarded. A new effect component
// needs its own line here to be registered with the others.
void registerEffectsTypes() {
    (void)FPSDisplay::staticType();
    (void)OffsetAnim::staticType();
    (void)RotateHandler::staticType();
    (void)TextureResize::staticType();
    (void)MeshMasker::staticType();
    (void)ImageAlphaUpAndDown::staticType();
    (void)LerpBetweenTwoColorsBackAndFort::staticType();
    (void)ScalingUp::staticType();
}

} // namespace game
