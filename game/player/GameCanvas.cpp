#include "game/player/GameCanvas.h"

#include "engine/scene/TypeBuilder.h"

namespace game {

GW_DEFINE_TYPE(GameCanvas)
void GameCanvas::reflect(engine::TypeBuilder<GameCanvas>& b) {
    b.field("tojump", &GameCanvas::tojump).method("Jump", &GameCanvas::Jump).method("ToLevelEnd", &GameCanvas::ToLevelEnd);
}

// Interface only so far: the level-end panel comes with the rest of the level interface.
void GameCanvas::ToLevelEnd() {}

} // namespace game
