#pragma once
#include "engine/runtime/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "game/mechanisms/FaultLog.h"

namespace game {

/// The cube dispenser (tag "CubeGenerator"): a dispensing cycle opens its doors "CGDoorL" and "CGDoorR",
/// which releases the cube held inside, closes them, and loads a new cube "Cube" behind them. One cycle
/// runs at level start; later ones on request. A request during a cycle is dropped.
class CubeGenerator : public engine::Behaviour {
    GW_REFLECT(CubeGenerator);

    /// Seconds the doors stay open.
    static constexpr float kOpenTime = 1.0f;
    /// Room a released cube needs below the doors beyond its own height, m.
    static constexpr float kOutletMargin = 0.05f;
    /// How far a cube may reach into the doors' height and still count as clear of them, m.
    static constexpr float kDoorwayTolerance = 0.01f;

    /// What is copied for each new cube: tagged "Box", with a rigid body.
    engine::Handle<engine::GameObject> cubeTemplate;

    /// Starts a dispensing cycle unless one is under way.
    void NewCube();

protected:
    void start() override;

private:
    engine::Routine Dispense();
    /// Slides the left door by `dz` along its local z and the right door the other way.
    void slideDoors(float dz);
    void wakeCubes();
    /// True when a cube lies under the doors with no room below them for another.
    bool outletBlocked() const;
    /// A cube in the closed doors' footprint reaching into the world height band [low, high], or none.
    engine::GameObject* cubeAcross(float low, float high) const;
    /// A cube reaching into the doors themselves, which closing would push into.
    engine::GameObject* cubeInDoorway() const;

    engine::Handle<engine::GameObject> cgdoorl;
    engine::Handle<engine::GameObject> cgdoorr;
    /// A dispensing cycle is under way.
    bool newcuberunning = false;
    FaultLog m_faults;
};

} // namespace game
