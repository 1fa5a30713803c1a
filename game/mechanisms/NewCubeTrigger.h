#pragma once
#include "engine/runtime/Behaviour.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// A request volume: the player walking in asks the level's dispenser for a cycle.
class NewCubeTrigger : public engine::Behaviour {
    GW_REFLECT(NewCubeTrigger);

protected:
    void onTriggerEnter(engine::Collider& other) override;

private:
    FaultLog m_faults;
};

/// The level's dispenser, found at the moment of use (the active object tagged "CubeGenerator"), or null
/// with one line logged on `faults` naming `asking` when there is none.
class CubeGenerator;
CubeGenerator* findDispenser(const engine::GameObject& asking, FaultLog& faults);

} // namespace game
