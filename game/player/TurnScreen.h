#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
}

namespace game {

/// Covers an interface made for a phone held sideways with a "turn your phone" panel while the screen is
/// taller than it is wide; the panel takes every touch meanwhile.
class TurnScreen : public engine::Behaviour {
    GW_REFLECT(TurnScreen);

    /// The panel shown in portrait.
    engine::Handle<engine::GameObject> panel;

    /// True for a screen taller than it is wide.
    static bool portrait();

protected:
    void start() override { update(); }
    void update() override;
};

} // namespace game
