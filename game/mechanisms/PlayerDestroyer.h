#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// The fall-out volume: a player entering it is put back where the level started, on layer 0 (it may
/// have been straddling a portal on a crossing layer). Nothing else is reset.
class PlayerDestroyer : public engine::Behaviour {
    GW_REFLECT(PlayerDestroyer);

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    FaultLog m_faults;
};

} // namespace game
