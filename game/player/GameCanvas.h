#pragma once
#include "engine/runtime/Behaviour.h"

namespace game {

/// The level interface on the "GameCanvas" object. So far it carries the jump request that the jump
/// button sets and the character controller takes.
class GameCanvas : public engine::Behaviour {
    GW_REFLECT(GameCanvas);

    /// A jump was asked for and not yet taken by the character controller.
    bool tojump = false;

    /// The jump button's action.
    void Jump() { tojump = true; }
    /// Ends the level: the level-end panel with the time taken; called by the exit.
    void ToLevelEnd();
};

} // namespace game
