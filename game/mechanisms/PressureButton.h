#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/Object.h"
#include "game/mechanisms/FaultLog.h"

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

namespace game {

/// The base of a floor switch: its mechanism id and its sounds. The plate below it (ActualButton) does
/// the work; doors with the same id follow it.
class PressureButton : public engine::Behaviour {
    GW_REFLECT(PressureButton);

    /// Mechanism id: doors with this id open while a cube holds the plate down.
    int id = 0;
    /// The switch's own sound emitter.
    engine::Handle<engine::AudioSource> audiosource;
    /// Played when a cube arrives on the plate, and when it leaves.
    std::shared_ptr<engine::AudioClip> pressaudio;
    std::shared_ptr<engine::AudioClip> unpressaudio;

    /// Restarts the switch's source with `clip`; a source or clip the scene left out is reported once.
    void playSwitchSound(const std::shared_ptr<engine::AudioClip>& clip);

protected:
    void start() override;

private:
    void checkAssigned();
    FaultLog m_faults;
};

} // namespace game
