/*
 * Calls staticType() on four component types for its effect alone, which is why the returned
 * values are cast to void.
 */
#include "game/shell/ShellTypes.h"

#include "game/shell/LevelGuide.h"
#include "game/shell/Loading.h"
#include "game/shell/MainMenuCanvas.h"
#include "game/shell/MenuTabs.h"

namespace game {

void registerShellTypes() {
    (void)LevelGuide::staticType();
    (void)Loading::staticType();
    (void)MainMenuCanvas::staticType();
    (void)MenuTabs::staticType();
}

} // namespace game
