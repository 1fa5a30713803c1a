#pragma once
#include "engine/runtime/Behaviour.h"

namespace game {

/// Sets the main texture tiling of the object's own material from its local scale, so a stretched wall
/// keeps its tile size: one repeat every `scaleFactor` units along local x and z.
class TextureResize : public engine::Behaviour {
    GW_REFLECT(TextureResize);

    /// Local-scale units one texture repeat covers.
    float scaleFactor = 5.0f;

    /// (local scale x, local scale z) / scaleFactor.
    void applyTiling();

protected:
    void start() override;
};

} // namespace game
