#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

#include <memory>

namespace engine {
class AudioClip;
}

namespace game {

/// The level's exit volume: the player entering it ends the level (the level-end screen), stops the
/// exit's particle effect, plays the win clip, and counts and saves one more completed level, with the
/// flag of the level being played set.
class Exit : public engine::Behaviour {
    GW_REFLECT(Exit);

    /// Heard when the level ends.
    std::shared_ptr<engine::AudioClip> winaudio;

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    FaultLog m_faults;
};

/// Sets the completion flag of level `level` (1 to 11) in the loaded record; other numbers do nothing.
void markLevelCompleted(int level);

} // namespace game
