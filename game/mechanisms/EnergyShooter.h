#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// An energy emitter: from level start, and then every `shoottime` seconds, it shoots an energy ball
/// from its child "ShootStart" along its own forward axis. Each ball lives `shoottime` seconds.
class EnergyShooter : public engine::Behaviour {
    GW_REFLECT(EnergyShooter);

    /// Seconds between two shots, and the lifetime of each ball.
    static constexpr float kShootTime = 30.0f;

    /// What is copied for each ball.
    engine::Handle<engine::GameObject> energyballTemplate;

    /// Shoots one ball now.
    void Shoot();

protected:
    void start() override;

private:
    /// The direct child "ShootStart", where balls are made.
    engine::Handle<engine::Transform> shootstart;
    FaultLog m_faults;
};

} // namespace game
