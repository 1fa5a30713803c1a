#include "game/player/GameCanvas.h"

#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(GameCanvas)
void GameCanvas::reflect(engine::TypeBuilder<GameCanvas>& b) {
    b.field("tojump", &GameCanvas::tojump).method("Jump", &GameCanvas::Jump);
}

} // namespace game
