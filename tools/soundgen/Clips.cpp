/*
 * Pairs each sound clip's name with the function that generates it, so listing the clips
 * synthesises nothing.
 */
#include "tools/soundgen/Clips.h"

#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"

namespace soundgen {

std::span<const ClipRecipe> clipRecipes() {
    // Static storage keeps the returned span valid. Lambdas bind footstep's argument, which counts
    // from 0: footstep3 calls footstep(2).
    static const ClipRecipe kRecipes[] = {
        {"footstep1", [] { return footstep(0); }},
        {"footstep2", [] { return footstep(1); }},
        {"footstep3", [] { return footstep(2); }},
        {"shot", gunShot},
        {"portal", portalPlaced},
        {"door", door},
        {"switch_press", switchPress},
        {"switch_release", switchRelease},
        {"win", win},
        {"energy", energy},
        {"click", menuClick},
        {"menu_open", menuOpen},
        {"music1", musicCalm},
        {"music2", musicDrive},
    };
    return kRecipes;
}

} // namespace soundgen
