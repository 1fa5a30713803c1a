#pragma once
#include "engine/core/Math.h"
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"

namespace engine {
class MeshRenderer;
}

namespace game {

/// Scrolls the main texture of the object's own material: energy balls, receivers, screens.
class OffsetAnim : public engine::Behaviour {
    GW_REFLECT(OffsetAnim);

    /// Texture offset change, texture units per second.
    engine::Vector2 uvAnimationRate{0.025f, 0.0f};
    /// Current offset; keeps counting past 1 (no wrap) so the scroll never jumps.
    engine::Vector2 uvOffset{0.0f};
    /// The object's own mesh renderer, found before the first frame.
    engine::Handle<engine::MeshRenderer> therenderer;

protected:
    void start() override;
    void lateUpdate() override;
};

} // namespace game
