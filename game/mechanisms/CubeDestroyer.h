#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// A removal volume: a cube ("Box") thrown in is destroyed at once and the dispenser is asked for a cycle.
class CubeDestroyer : public engine::Behaviour {
    GW_REFLECT(CubeDestroyer);

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    FaultLog m_faults;
};

} // namespace game
