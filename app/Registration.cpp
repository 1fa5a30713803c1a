#include "app/Registration.h"

#include "engine/scene/Transform.h"
#include "game/shell/VantrelGames.h"

namespace app {

void registerAllTypes() {
    (void)engine::Transform::staticType();
    (void)game::PlayerSavings::staticType();
    (void)game::VantrelGames::staticType();
}

} // namespace app
