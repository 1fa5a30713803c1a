#pragma once
#include "engine/runtime/Behaviour.h"

#include <string>

namespace game {

/// A diagnostic label in the top-left corner: the smoothed frame time and the rate it corresponds to.
class FPSDisplay : public engine::Behaviour {
    GW_REFLECT(FPSDisplay);

    /// The label's text for a smoothed frame time (s): "16.7 ms (60 fps)".
    static std::string labelText(float smoothedDeltaTime);
    /// The smoothed frame time, s.
    float smoothedDeltaTime() const { return deltaTime; }

protected:
    void update() override;
    void onGUI() override;

private:
    float deltaTime = 0.0f;
};

} // namespace game
