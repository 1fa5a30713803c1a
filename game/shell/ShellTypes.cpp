#include "game/shell/ShellTypes.h"

#include "game/shell/LevelGuide.h"
#include "game/shell/Loading.h"
#include "game/shell/MainMenuCanvas.h"

namespace game {

void registerShellTypes() {
    (void)LevelGuide::staticType();
    (void)Loading::staticType();
    (void)MainMenuCanvas::staticType();
}

} // namespace game
