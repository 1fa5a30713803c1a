/*
 * Keeps a panel's active state equal to whether the screen is taller than wide, checked on every
 * update.
 */
#include "game/player/TurnScreen.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Screen.h"

namespace game {

GW_DEFINE_TYPE(TurnScreen)
void TurnScreen::reflect(engine::TypeBuilder<TurnScreen>& b) {
    b.field("panel", &TurnScreen::panel);
}

bool TurnScreen::portrait() {
    return engine::ui::Screen::height() > engine::ui::Screen::width();
}

void TurnScreen::update() {
    // Comparing first limits setActive to actual changes; a square screen counts as landscape.
    if (panel && panel->activeSelf() != portrait()) panel->setActive(portrait());
}

} // namespace game
