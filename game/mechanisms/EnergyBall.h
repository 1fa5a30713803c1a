#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

#include <memory>

namespace engine {
class AudioClip;
}

namespace game {

/// An energy ball (tag "EnergyBall"): flies along its own forward axis, turns at walls (a material named
/// with "Walls") to the opposite of the wall's forward axis, and on reaching an energy receiver powers
/// every platform with the receiver's id and is removed.
class EnergyBall : public engine::Behaviour {
    GW_REFLECT(EnergyBall);

    /// Flight speed, m/s.
    static constexpr float kSpeed = 4.0f;

    /// Heard when the ball reaches a receiver.
    std::shared_ptr<engine::AudioClip> electrifyaudio;

protected:
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void power(engine::GameObject& receiver);
    FaultLog m_faults;
};

} // namespace game
